#include "i18n/FontSubstitutes.h"

#include <QFont>

namespace orbisk {

const std::vector<FontSubstitute>& DesignFontSubstitutes() {
    // Tahoma: DejaVu Sans first, as the window's column widths and captions are
    // measured for it (scripts/setup installs it). Arial: the metric-compatible
    // Liberation Sans (or Arimo, its newer name), then URW's Helvetica clone.
    // 宋体: SimSun is its own Latin name where it is installed; WenQuanYi Micro
    // Hei is the Chinese font scripts/setup installs.
    static const QStringList chinese = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Droid Sans Fallback",
                                        "AR PL UMing CN"};
    static const std::vector<FontSubstitute> substitutes = {
        {"Tahoma", QStringList{"DejaVu Sans", "Liberation Sans", "Nimbus Sans"} + chinese},
        {"Arial", QStringList{"Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans"} + chinese},
        {QString::fromUtf8("宋体"), QStringList{"SimSun"} + chinese + QStringList{"DejaVu Sans"}},
    };
    return substitutes;
}

void InstallFontSubstitutes() {
    // Qt keeps each family's list without repeats, so a second call changes nothing.
    for (const FontSubstitute& entry : DesignFontSubstitutes())
        QFont::insertSubstitutions(entry.Family, entry.Substitutes);
}

}  // namespace orbisk
