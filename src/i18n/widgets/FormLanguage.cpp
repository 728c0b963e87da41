/*
 * Applies a window's language-file section to its widgets. ApplyFormSection indexes the window's
 * descendants by lower-cased object name, parses the lines and hands each assignment to
 * SetComponentProperty. That function first tries a writable Qt property of the object with the
 * file's property name. Otherwise it uses a setter chosen by the object's Qt class, and geometry
 * is bounded to the screen or parent through FormBounds. A bad integer value stops the section at
 * its line. Afterwards, textless controls with a tool tip get an accessible name taken from it.
 */
#include "i18n/widgets/FormLanguage.h"

#include "base/IniFile.h"
#include "i18n/FormBounds.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace orbisk {

namespace {

// A widget that is a page of a tab widget: its tab and the tab widget.
QTabWidget* TabOwner(QWidget* page) {
    // A page is taken to be a tab page only when its parent is a QStackedWidget whose parent is a
    // QTabWidget; any other parentage gives nullptr.
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

// The order of the tests matters: actions come first, then the title when the assignment targets
// the window itself, then the specific widget classes. QMenu is tested before the generic isWindow
// case, since a popup menu is itself a window.
bool SetCaption(QObject* target, bool isForm, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(target)) return action->setText(text), true;
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget) return false;
    if (isForm) return widget->setWindowTitle(text), true;
    if (auto* menu = qobject_cast<QMenu*>(widget)) return menu->setTitle(text), true;
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->setText(text), true;
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->setText(text), true;
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->setTitle(text), true;
    // A plain widget that is a tab page gets the text of its tab changed instead.
    if (QTabWidget* tabs = TabOwner(widget)) return tabs->setTabText(tabs->indexOf(widget), text), true;
    if (widget->isWindow()) return widget->setWindowTitle(text), true;
    return false;
}

bool SetHint(QObject* target, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(target)) return action->setToolTip(text), true;
    if (auto* widget = qobject_cast<QWidget*>(target)) return widget->setToolTip(text), true;
    return false;
}

bool SetText(QObject* target, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(target)) return edit->setText(text), true;
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
        // An editable combo gets the text in its edit field; a non-editable one only selects an
        // existing item with that text.
        combo->isEditable() ? combo->setEditText(text) : combo->setCurrentText(text);
        return true;
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) return plain->setPlainText(text), true;
    return false;
}

bool SetItems(QObject* target, const QStringList& items) {
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
        // The selected position is kept where the new list still has it.
        const int index = combo->currentIndex();
        // Signals stay blocked while the combo is rebuilt, so clearing and refilling it do not
        // report selection changes to its slots.
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItems(items);
        // Example: with index 3 selected and two new items, the selection becomes -1 (none); with
        // index 1 it stays 1.
        combo->setCurrentIndex(index < items.size() ? index : -1);
        return true;
    }
    if (auto* list = qobject_cast<QListWidget*>(target)) {
        const int row = list->currentRow();
        list->clear();
        list->addItems(items);
        list->setCurrentRow(row < items.size() ? row : -1);
        return true;
    }
    return false;
}

bool SetColumns(QObject* target, const QStringList& captions) {
    if (auto* tree = qobject_cast<QTreeWidget*>(target)) {
        // Captions beyond the tree's column count are ignored, and fewer captions leave the later
        // headers as they were.
        for (int i = 0; i < captions.size() && i < tree->columnCount(); ++i)
            tree->headerItem()->setText(i, captions[i]);
        return true;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
        // A view without a model still counts as handled, so the line is reported as Applied.
        if (!view->model()) return true;
        const int columns = view->model()->columnCount();
        for (int i = 0; i < captions.size() && i < columns; ++i)
            view->model()->setHeaderData(i, Qt::Horizontal, captions[i]);
        return true;
    }
    return false;
}

// The far edge the controls of a window reach: the window may not be made
// smaller than that (its hidden overlays count too: they are shown in it later).
QSize ControlsExtent(const QWidget& window) {
    // Starting at 1 x 1 keeps the least length at 1 or more for a window without controls.
    QSize extent(1, 1);
    for (const QObject* child : window.children()) {
        const auto* control = qobject_cast<const QWidget*>(child);
        // Child windows are skipped because their geometry is not relative to this window.
        if (!control || control->isWindow()) continue;
        // geometry().right() is left + width - 1, hence the +1: a control at x 10 that is 100 wide
        // needs a width of 110.
        extent = extent.expandedTo(QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
    }
    return extent;
}

// What a language file may do along the axis of `property`: a window stays on
// its screen and keeps room for its controls; a control stays inside its parent.
AxisLimits LimitsOf(const QWidget& widget, FormProperty property) {
    const bool horizontal = property == FormProperty::Left || property == FormProperty::Width;
    AxisLimits limits;
    // A window, or a widget without a parent, is bounded by its screen's available area; with no
    // screen at all, an area of 640 x 480 is assumed.
    if (widget.isWindow() || !widget.parentWidget()) {
        const QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
        const QSize extent = ControlsExtent(widget);
        limits.First = horizontal ? area.left() : area.top();
        limits.Room = horizontal ? area.width() : area.height();
        limits.Least = horizontal ? extent.width() : extent.height();
        return limits;
    }
    const QSize parent = widget.parentWidget()->size();
    const bool sizing = property == FormProperty::Width || property == FormProperty::Height;
    // A length is bounded by the room from where the control starts.
    const int start = sizing ? std::max(horizontal ? widget.x() : widget.y(), 0) : 0;
    limits.Room = (horizontal ? parent.width() : parent.height()) - start;
    return limits;
}

bool SetGeometryPart(QObject* target, FormProperty property, int requested) {
    auto* widget = qobject_cast<QWidget*>(target);
    if (!widget) return false;
    const AxisLimits limits = LimitsOf(*widget, property);
    int value = requested;
    switch (property) {
        // Left and Top use the widget's current size, so a Width line read earlier changes how far
        // Left may go.
        case FormProperty::Left: value = BoundStart(requested, widget->width(), limits); break;
        case FormProperty::Top: value = BoundStart(requested, widget->height(), limits); break;
        case FormProperty::Width:
        case FormProperty::Height: value = BoundLength(requested, limits); break;
        default: break;
    }
    switch (property) {
        case FormProperty::Left: widget->move(value, widget->y()); break;
        case FormProperty::Top: widget->move(widget->x(), value); break;
        case FormProperty::Width:
            // A widget of fixed size keeps being fixed, at the new size.
            if (widget->minimumWidth() == widget->maximumWidth())
                widget->setFixedWidth(value);
            else
                widget->resize(value, widget->height());
            break;
        case FormProperty::Height:
            if (widget->minimumHeight() == widget->maximumHeight())
                widget->setFixedHeight(value);
            else
                widget->resize(widget->width(), value);
            break;
        default: return false;
    }
    return true;
}

bool SetItemIndex(QObject* target, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(target)) return combo->setCurrentIndex(index), true;
    if (auto* list = qobject_cast<QListWidget*>(target)) return list->setCurrentRow(index), true;
    if (auto* tabs = qobject_cast<QTabWidget*>(target)) return tabs->setCurrentIndex(index), true;
    return false;
}

// The object's own Qt property of the language file's name, when it declares one.
std::optional<QMetaProperty> OwnProperty(QObject* target, FormProperty property) {
    // The names are capitalized, so Qt's own lower-case properties such as "text" never match;
    // only an object that declares, for example, a "Caption" property is written this way. Left,
    // Top, Width, Height and Tag always take the built-in setters.
    static const QHash<FormProperty, const char*> names = {
        {FormProperty::Caption, "Caption"}, {FormProperty::Hint, "Hint"},       {FormProperty::Text, "Text"},
        {FormProperty::Items, "Items"},     {FormProperty::Columns, "Columns"}, {FormProperty::ItemIndex, "ItemIndex"},
    };
    const auto it = names.find(property);
    if (it == names.end()) return std::nullopt;
    const QMetaObject* meta = target->metaObject();
    const int index = meta->indexOfProperty(it.value());
    // A read-only property counts as absent, so the setters below are tried instead.
    if (index < 0 || !meta->property(index).isWritable()) return std::nullopt;
    return meta->property(index);
}

}  // namespace

PropertyOutcome SetComponentProperty(QObject* target, bool isForm, const FormAssignment& a) {
    // A null target or an unknown property name is ignored and never counted as a bad value.
    if (!target || a.Property == FormProperty::Other) return PropertyOutcome::Ignored;
    const bool integer = IsIntegerProperty(a.Property);

    if (const auto own = OwnProperty(target, a.Property)) {
        if (integer && !a.Number) return PropertyOutcome::BadValue;
        // Items and Columns are written as the cut QStringList; any other text property gets the
        // whole value.
        QVariant value = integer ? QVariant(*a.Number)
                         : a.Property == FormProperty::Items || a.Property == FormProperty::Columns ? QVariant(a.Pieces)
                                                                                                    : QVariant(a.Value);
        // A write that Qt refuses counts as Ignored, not BadValue, so it does not stop the
        // section.
        return own->write(target, value) ? PropertyOutcome::Applied : PropertyOutcome::Ignored;
    }

    // Which properties each kind of object has decides first whether the line
    // counts at all; only then can a value be bad.
    const bool hasProperty = [&] {
        switch (a.Property) {
            case FormProperty::Left:
            case FormProperty::Top:
            case FormProperty::Width:
            case FormProperty::Height: return qobject_cast<QWidget*>(target) != nullptr;
            case FormProperty::ItemIndex:
                return qobject_cast<QComboBox*>(target) || qobject_cast<QListWidget*>(target) ||
                       qobject_cast<QTabWidget*>(target);
            // Tag is accepted on any object because it is stored as a dynamic property.
            case FormProperty::Tag: return true;
            default: return true;  // text kinds: decided by the setters below
        }
    }();
    if (!hasProperty) return PropertyOutcome::Ignored;
    // Example: "Button1.Left=abc" on a widget stops the section here, while
    // "Button1.ItemIndex=abc" on a plain button is only Ignored.
    if (integer && !a.Number) return PropertyOutcome::BadValue;

    bool applied = false;
    switch (a.Property) {
        case FormProperty::Caption: applied = SetCaption(target, isForm, a.Value); break;
        case FormProperty::Hint: applied = SetHint(target, a.Value); break;
        case FormProperty::Text: applied = SetText(target, a.Value); break;
        case FormProperty::Items: applied = SetItems(target, a.Pieces); break;
        case FormProperty::Columns: applied = SetColumns(target, a.Pieces); break;
        case FormProperty::Left:
        case FormProperty::Top:
        case FormProperty::Width:
        case FormProperty::Height: applied = SetGeometryPart(target, a.Property, *a.Number); break;
        case FormProperty::ItemIndex: applied = SetItemIndex(target, *a.Number); break;
        case FormProperty::Tag:
            // Kept on the object as the dynamic property "Tag"; the windows hold
            // their own state in typed members, so a file's tag steers nothing.
            target->setProperty("Tag", *a.Number);
            applied = true;
            break;
        case FormProperty::Other: break;
    }
    return applied ? PropertyOutcome::Applied : PropertyOutcome::Ignored;
}

int ApplyFormSection(QWidget* form, const QStringList& lines) {
    // Object names without regard to case; the first object of a name counts.
    QHash<QString, QObject*> byName;
    // findChildren searches recursively, so controls inside groups and tab pages are found;
    // lower-casing lets the file's names match in any case.
    for (QObject* child : form->findChildren<QObject*>()) {
        const QString name = child->objectName().toLower();
        if (!name.isEmpty() && !byName.contains(name)) byName.insert(name, child);
    }
    int applied = 0;
    for (const FormAssignment& assignment : ParseFormSection(lines)) {
        const bool isForm = assignment.Component.isEmpty();
        // An empty component means the window itself; a name that no object has is skipped without
        // stopping the section.
        QObject* target = isForm ? form : byName.value(assignment.Component.toLower());
        if (!target) continue;
        const PropertyOutcome outcome = SetComponentProperty(target, isForm, assignment);
        // The lines after a bad integer are not applied, while the lines before it stay applied.
        if (outcome == PropertyOutcome::BadValue) break;
        if (outcome == PropertyOutcome::Applied) ++applied;
    }
    return applied;
}

int ApplyFormLanguage(QWidget* form, const QString& islPath) {
    // The section read is the one named after the window's object name.
    const int applied = ApplyFormSection(form, IniFile::Load(islPath).SectionLines(form->objectName()));
    // This runs after the section, so tool tips the file has just set become the accessible names.
    NameControlsByTheirTips(form);
    return applied;
}

namespace {

// Marks a name that came from the tip, so a later language may replace it while
// a name given any other way stays.
const char* const kNamedByTip = "AccessibleNameFromTip";

bool ShowsNoText(const QWidget* control) {
    // A button counts as textless only when its caption is empty, as with an icon-only button.
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text().isEmpty();
    // Sliders and entry fields carry no caption of their own.
    return qobject_cast<const QAbstractSlider*>(control) || qobject_cast<const QAbstractSpinBox*>(control) ||
           qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control);
}

}  // namespace

void NameControlsByTheirTips(QWidget* form) {
    QList<QWidget*> controls = form->findChildren<QWidget*>();
    controls.prepend(form);
    for (QWidget* control : controls) {
        if (control->toolTip().isEmpty() || !ShowsNoText(control)) continue;
        // Example: a nameless icon button with the tip "Open" is named "Open" and marked; after
        // its tip becomes "Load", the next call renames it because the marker is set.
        const bool ours = control->property(kNamedByTip).toBool();
        if (!ours && !control->accessibleName().isEmpty()) continue;
        control->setAccessibleName(control->toolTip());
        control->setProperty(kNamedByTip, true);
    }
}

}  // namespace orbisk
