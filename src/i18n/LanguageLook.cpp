#include "i18n/LanguageLook.h"

namespace orbisk {

QString LanguageLook::TitleText(const QString& appVersion) const {
    return AppTitle + QStringLiteral(" - ") + appVersion;
}

QString ProductWord() { return QStringLiteral("Orbisk"); }

bool IsChineseLanguage(const QString& name) { return name == QLatin1String("Chinese"); }

LanguageLook LanguageLookOf(const QString& name) {
    LanguageLook look;
    look.Chinese = IsChineseLanguage(name);
    if (look.Chinese) {
        // Song, the face Chinese texts of this size are drawn in; its name stays
        // as written and the font set-up maps it to an installed CJK face.
        const QString song = QString::fromUtf8("宋体");
        look.AppTitle = ProductWord() + QString::fromUtf8("视频转换器");
        look.WindowFamily = song;
        look.WindowPoints = 9;
        look.AccentFamily = song;
        look.AccentBold = false;
        look.TitlePoints = 11;
    } else {
        look.AppTitle = ProductWord() + QStringLiteral(" Video Converter");
        look.WindowFamily = QStringLiteral("Tahoma");
        look.WindowPoints = 8;
        look.AccentFamily = QStringLiteral("Arial");
        look.AccentBold = true;
        look.TitlePoints = 8;
    }
    return look;
}

}  // namespace orbisk
