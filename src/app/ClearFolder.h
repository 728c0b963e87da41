// Emptying the scratch folder Tmp/ at exit.
#pragma once

#include <QString>

namespace orbisk {

// Deletes everything inside `folder`, sub-folders included; the folder itself
// stays. Entries that cannot be deleted stay and the rest goes on. A symbolic
// link is removed as a link and never followed, and a folder that is itself a
// link is not cleared, so nothing outside `folder` can ever be deleted.
// True when the folder is empty afterwards.
bool ClearFolder(const QString& folder);

}  // namespace orbisk
