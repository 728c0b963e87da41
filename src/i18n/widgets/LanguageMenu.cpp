/*
 * Builds the language menu and reads it back. BuildLanguageMenu empties the menu, reads the
 * offered languages from the folder and adds one action per entry, with its flag from
 * LoadLanguageFlag, so an action's position in menu->actions() is its tag. FindLanguageItem looks
 * entries up by object name, LanguageItemTag by position, and ShowLanguageFlag copies the icon at
 * a tag into a label.
 */
#include "i18n/widgets/LanguageMenu.h"

#include <QAction>
#include <QBitmap>
#include <QImage>
#include <QLabel>
#include <QMenu>

namespace orbisk {

QPixmap LoadLanguageFlag(const QString& path) {
    QImage image(path);
    if (image.isNull()) {
        // A white flag of the same size still gives the entry an icon, so no entry is left without
        // one.
        QPixmap blank(kFlagWidth, kFlagHeight);
        blank.fill(Qt::white);
        return blank;
    }
    if (image.size() != QSize(kFlagWidth, kFlagHeight))
        image = image.scaled(kFlagWidth, kFlagHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Converting to RGB32 drops any alpha first, so transparency comes only from the magenta mask.
    QPixmap flag = QPixmap::fromImage(image.convertToFormat(QImage::Format_RGB32));
    flag.setMask(flag.createMaskFromColor(QColor(255, 0, 255), Qt::MaskInColor));
    return flag;
}

LanguageIndex BuildLanguageMenu(QMenu* menu, const QString& folder, const std::function<void(QAction*)>& onClick) {
    for (QAction* old : menu->actions()) {
        menu->removeAction(old);
        // Deleted as well as removed, so a rebuilt menu leaves no old actions alive under their
        // owner.
        delete old;
    }
    const LanguageIndex index = LanguageIndex::Read(folder);
    // A menu without a parent owns its entries itself.
    QObject* owner = menu->parent() ? menu->parent() : menu;
    for (const LanguageEntry& entry : index.Entries()) {
        auto* item = new QAction(LoadLanguageFlag(entry.FlagPath), entry.Name, owner);
        item->setObjectName(LanguageIndex::ItemName(entry.Name));
        QObject::connect(item, &QAction::triggered, item, [item, onClick] { onClick(item); });
        menu->addAction(item);
    }
    return index;
}

QAction* FindLanguageItem(QMenu* menu, const QString& name) {
    for (QAction* item : menu->actions())
        if (item->objectName().size() >= 3 && item->objectName().mid(3) == name) return item;
    return nullptr;
}

int LanguageItemTag(const QMenu* menu, const QAction* item) {
    return static_cast<int>(menu->actions().indexOf(const_cast<QAction*>(item)));
}

void ShowLanguageFlag(QLabel* image, QMenu* menu, int index) {
    const QList<QAction*> items = menu->actions();
    if (index < 0 || index >= items.size() || items[index]->icon().isNull()) return;
    image->setPixmap(items[index]->icon().pixmap(kFlagWidth, kFlagHeight));
    image->setFixedSize(kFlagWidth, kFlagHeight);
}

}  // namespace orbisk
