// HDR pictures (PQ or HLG transfer) shown or written as 8-bit SDR: the one
// filter chain that maps them, shared by the option builder (the task's -vf)
// and the preview decoder (the picture on screen), so the window shows what
// the file gets.
#pragma once

#include <cstring>
#include <string>

namespace orbisk {

// Linear light with 100 nits as 1.0, the wide gamut folded into BT.709 while
// still linear, Hable's curve for the highlights (no desaturation, so colours
// keep their strength), then the BT.709 transfer and matrix in limited range.
// It ends in 8-bit 4:2:0, which every SDR encoder here takes.
inline constexpr const char* kToneMapFilter =
    "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=hable:desat=0,"
    "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";

// The first step reads the picture's primaries and matrix from its tags and
// cannot convert without them. A source that leaves either untagged gets the
// chain with BT.2020 (the gamut of all HDR video) assumed for it, so it is
// mapped instead of failing; a tagged one gets kToneMapFilter as it stands.
inline std::string ToneMapFilterFor(bool primariesTagged, bool matrixTagged) {
    static constexpr const char* kFirst = "zscale=t=linear:npl=100";
    std::string first = kFirst;
    if (!primariesTagged) first += ":pin=bt2020:p=bt2020";
    if (!matrixTagged) first += ":min=bt2020nc";
    return first + (kToneMapFilter + std::strlen(kFirst));
}

// The colour properties a tone-mapped picture has, as encoder options.
inline constexpr const char* kToneMappedColourOptions =
    "-color_primaries bt709 -color_trc bt709 -colorspace bt709 -color_range tv";

// FFmpeg's names of the HDR transfers.
inline constexpr const char* kPqTransfer = "smpte2084";
inline constexpr const char* kHlgTransfer = "arib-std-b67";

inline bool IsHdrTransfer(const std::string& transfer) { return transfer == kPqTransfer || transfer == kHlgTransfer; }

}  // namespace orbisk
