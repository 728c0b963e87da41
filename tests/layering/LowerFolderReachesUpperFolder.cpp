// Compiled by the test layering_CoreFolderCannotReachUpperFolder with the i18n
// folder's include path, and expected to fail on the second include: a core folder
// sees only itself and the folders before it in the fixed order, and the program's
// folders come last. The first include, of the base folder below, must still work,
// so a broken include path cannot pass for a sound one.
#include "app/ProgramFolders.h"
#include "base/IniFile.h"
