// ImageList16: the four 16 x 16 pictures of the task list's rows, drawn by the
// program itself (video, audio, picture, unusable; see TaskIcon).
#pragma once

#include <QIcon>

namespace orbisk {

QIcon TaskIcon(int index);

}  // namespace orbisk
