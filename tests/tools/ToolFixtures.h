// Media that both tool tests convert, made in one place: a second copy of a
// name with other arguments would be another file, and its reader would not
// notice that the two tests had drifted apart.
#pragma once

#include <string>

#include "support/MediaFixtures.h"

namespace orbisk::test {

// 70 seconds, tiny, 5 frames a second, a key frame every 10 seconds and none
// between: late clips seek on either side.
inline std::string LongSource() {
    return MakeMedia("cli-long-70s.mkv",
                     "-f lavfi -i testsrc=size=64x48:rate=5:duration=70 -c:v mpeg4 -q:v 10 -g 50 "
                     "-sc_threshold 1000000000");
}

// A white 20x10 picture for the watermark.
inline std::string WhiteLogo() {
    return MakeMedia("cli-logo-20x10.png", "-f lavfi -i color=white:size=20x10 -frames:v 1");
}

// One second of sound without a picture: skipped, never converted.
inline std::string ToneMp3() {
    return MakeMedia("cli-tone.mp3", "-f lavfi -i sine=frequency=440:duration=1 -c:a libmp3lame");
}

}  // namespace orbisk::test
