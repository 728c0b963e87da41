// FFmpeg reads a name as a URL when a protocol name and a colon start it
// ("tee:a|b", "pipe:1", "file:x", "http:..."), so a relative file name such as
// "co:lon.mp4" either finds no protocol or reaches one that writes elsewhere.
// Every local path the engine opens goes through here.
#pragma once

#include <string>

namespace orbisk {

// The URL that opens exactly the file at path: an absolute path as it is,
// any other with the file protocol named in front.
inline std::string FileUrl(const std::string& path) { return path.starts_with('/') ? path : "file:" + path; }

}  // namespace orbisk
