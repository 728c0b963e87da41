// Languages in the main window: the saved language at start and after a
// restart, switching through the language menu, what a switch keeps (the
// selected choices and the "Auto" entries), what it relabels from code, the
// title and fonts by language, and the windows made later in the language
// current at their making. The language files are tiny ones written here.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <fstream>
#include <memory>

#include "base/IniFile.h"
#include "convert/widgets/BatchConversion.h"
#include "convert/widgets/ProgressWindow.h"
#include "output/widgets/RadioGroup.h"
#include "output/widgets/SettingsPanel.h"
#include "preview/widgets/AutoCutDialog.h"
#include "support/FindControl.h"
#include "support/WindowFixture.h"

namespace orbisk::test {
namespace {

namespace fs = std::filesystem;

// English with an empty Messages section; after switching to it, the status line still reads
// "Ready", so messages it lacks come from the built-in English texts.
constexpr const char* kEnglish =
    "[Messages]\n"
    "[FrmDUruzazivu]\n"
    "LabelLanguage.Caption=Change Language\n"
    "LabelSource.Caption=Source Files\n"
    "PM_OutputVideo.Caption=Output Video\n"
    "PM_SourceVideo.Caption=Source Video\n"
    "ComboBoxFlip.Items=None||Vertical||Horizontal\n"
    "RadioGroupSize.Items=Stretch||Cut||Fit\n";

// Every line of the main window's section that code sets again afterwards
// (BtnPreview, LabelFile, LabelTitle) must lose to the code.
constexpr const char* kDeutsch =
    "[Messages]\n"
    "MS_Auto=Automatisch\n"
    "MS_Preview=Vorschau\n"
    "MS_Ready=Bereit\n"
    "MS_Info=Hinweis\n"
    "MS_InfoNoFile=Bitte Videodateien hinzufügen.\n"
    "MS_Resume=Weiter\n"
    "[FrmDUruzazivu]\n"
    "LabelLanguage.Caption=Sprache wechseln\n"
    "LabelSource.Caption=Quelldateien\n"
    "PM_OutputVideo.Caption=Ausgabevideo\n"
    "PM_SourceVideo.Caption=Quellvideo\n"
    "ComboBoxFlip.Items=Keine||Senkrecht||Waagerecht\n"
    "RadioGroupSize.Items=Strecken||Beschneiden||Einpassen\n"
    "ComboBoxPostion.Items=LO||LM||LU||MO||MM||MU||RO||RM||RU\n"
    "BtnPreview.Caption=aus der Datei\n"
    "LabelFile.Caption=aus der Datei\n"
    "LabelTitle.Caption=aus der Datei\n"
    "[FrmPress]\n"
    "LabelOutPutTitle.Caption=Ausgabe:\n"
    "BtnPause.Caption=Anhalten\n"
    "[FrmAutoCut]\n"
    "LabelTop.Caption=Vom Anfang:\n"
    "CheckBoxApply.Caption=Alle Aufgaben\n";

// Chinese with only a few lines, so every line it lacks keeps the design; LanguageLook also writes
// it under the name "chinese".
constexpr const char* kChinese =
    "[Messages]\n"
    "MS_Auto=自动\n"
    "[FrmDUruzazivu]\n"
    "LabelLanguage.Caption=切换语言\n"
    "[FrmPress]\n"
    "LabelOutPutTitle.Caption=输出:\n"
    "[FrmAutoCut]\n"
    "LabelTop.Caption=片头剪切:\n";

// Each test writes its own language files and settings under the program folder before opening the
// main window.
class LanguageSwitch : public WindowTest {
protected:
    void SetUp() override {
        // A whole-program run shares the program folder: each test starts with
        // no languages and no settings of its own.
        const std::string app = MakeAppDir();
        // Removing and recreating the folder clears language files left by other tests.
        fs::remove_all(app + "/Languages");
        fs::create_directories(app + "/Languages");
        // Without Options.ini, no language or version is carried over from an earlier test.
        fs::remove(app + "/Options.ini");
    }
    void TearDown() override {
        // Closes any progress window a test opened, before the base tear-down.
        ProgressWindow::CloseProgress();
        WindowTest::TearDown();
    }

    void Write(const std::string& relative, const std::string& text) {
        // Binary mode writes "\n" unchanged on every platform, and trunc replaces an earlier file;
        // a failed write ends only this helper, since ASSERT returns from the function it is in.
        std::ofstream file(MakeAppDir() + "/" + relative, std::ios::binary | std::ios::trunc);
        file << text;
        ASSERT_TRUE(file.good()) << relative;
    }
    void WriteLanguage(const std::string& name, const std::string& text) { Write("Languages/" + name + ".isl", text); }
    // A flag of one colour.
    void WriteFlag(const std::string& name, QColor colour) {
        // FlagColour samples (9, 6), the centre of this 18 x 13 image.
        QImage flag(18, 13, QImage::Format_RGB32);
        flag.fill(colour);
        ASSERT_TRUE(flag.save(QString::fromStdString(MakeAppDir() + "/Languages/" + name + ".bmp"), "BMP"));
    }
    // English and Deutsch, with their flags.
    void WriteTwoLanguages() {
        // This order gives English tag 0 and Deutsch tag 1.
        Write("Languages/Lug.idx", "English\r\nDeutsch\r\n");
        WriteLanguage("English", kEnglish);
        WriteLanguage("Deutsch", kDeutsch);
        WriteFlag("English", QColor(0, 0, 200));
        WriteFlag("Deutsch", QColor(200, 0, 0));
    }
    // Loads the file afresh on each call, so it shows what the window last wrote.
    IniFile Saved() const { return IniFile::Load(QString::fromStdString(AppDir()) + "/Options.ini"); }

    // A click on the language's menu entry.
    void Choose(const QString& name) {
        // Entries are named "PM_" plus the language and belong to the window, so findChild reaches
        // them.
        QAction* item = window->findChild<QAction*>("PM_" + name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        item->trigger();
    }
    QString Caption(const char* name) const {
        // Labels are tried before buttons; a name that is neither fails the test and returns an
        // empty text.
        if (auto* label = window->findChild<QLabel*>(name)) return label->text();
        if (auto* button = window->findChild<QAbstractButton*>(name)) return button->text();
        ADD_FAILURE() << name;
        return {};
    }
    QColor FlagColour() const { return Find<QLabel>("ImageLanguage")->pixmap().toImage().pixelColor(9, 6); }
    QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
    RadioGroup* SizeMode() const { return Find<RadioGroup>("RadioGroupSize"); }
    QStringList Items(const QComboBox* combo) const {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        return items;
    }
    // The nine lists whose first item is the Auto entry, relabelled from MS_Auto.
    static QStringList AutoLists() {
        return {"ComboBoxEncoder",      "ComboBoxFrameSize",   "ComboBoxVideoBitRate",
                "ComboBoxFrameRate",    "ComboBoxAspectRatio", "ComboBoxAudioEncoder",
                "ComboBoxAudioBitRate", "ComboBoxAudioSR",     "ComboBoxAudioChannel"};
    }
};

TEST_F(LanguageSwitch, SavedLanguageIsAppliedAtStartAndTheChoiceSurvivesARestart) {
    WriteTwoLanguages();
    // THISAPP's Version ends up in LabelTitle after " - ".
    Write("Options.ini", "[LANGUAGE]\nDefault=Deutsch\n[THISAPP]\nVersion=3.1.4.1\n");
    OpenWindow(false);
    EXPECT_EQ(window->CurrentLanguage(), "Deutsch");
    EXPECT_EQ(Caption("LabelLanguage"), "Sprache wechseln");
    EXPECT_EQ(Caption("LabelFile"), "Bereit");
    // The file's LabelTitle line loses to the title built in code, which appends the saved
    // version.
    EXPECT_EQ(Caption("LabelTitle"), "Orbisk Video Converter - 3.1.4.1");
    EXPECT_EQ(FlagColour(), QColor(200, 0, 0));

    // Choose triggers the entry as a click would, switching texts and flag.
    Choose("English");
    EXPECT_EQ(window->CurrentLanguage(), "English");
    EXPECT_EQ(Caption("LabelLanguage"), "Change Language");
    EXPECT_EQ(Caption("LabelFile"), "Ready");
    EXPECT_EQ(FlagColour(), QColor(0, 0, 200));
    window->close();
    // Closing the window writes the current language back as Default.
    EXPECT_EQ(Saved().Value("LANGUAGE", "Default"), "English");

    OpenWindow(false);
    EXPECT_EQ(window->CurrentLanguage(), "English");
    // Reopening in English must apply it, not just report it: the blue flag is shown.
    EXPECT_EQ(FlagColour(), QColor(0, 0, 200)) << "English applied at start, not only named";
    Choose("Deutsch");
    window->close();
    EXPECT_EQ(Saved().Value("LANGUAGE", "Default"), "Deutsch");

    OpenWindow(false);
    EXPECT_EQ(Caption("LabelSource"), "Quelldateien");
    // "Automatisch" is Deutsch's MS_Auto, put into the encoder list's first item.
    EXPECT_EQ(Combo("ComboBoxEncoder")->itemText(0), "Automatisch");
}

// A saved language the menu does not offer leaves the designed English texts,
// and the name goes back into Options.ini unchanged.
struct NotOfferedCase {
    const char* name;
    // nullptr means no Lug.idx is written.
    const char* index;  // nullptr: no Lug.idx
    const char* saved;
};

class SavedLanguageNotOffered : public LanguageSwitch, public ::testing::WithParamInterface<NotOfferedCase> {};

TEST_P(SavedLanguageNotOffered, KeepsTheDesignAndTheSavedName) {
    // Deutsch.isl exists in every case; only the index and the saved name vary.
    const NotOfferedCase& c = GetParam();
    WriteLanguage("Deutsch", kDeutsch);
    if (c.index) Write("Languages/Lug.idx", c.index);
    Write("Options.ini", std::string("[LANGUAGE]\nDefault=") + c.saved + "\n");
    OpenWindow(false);
    // CurrentLanguage reports the saved name even though that language is not applied.
    EXPECT_EQ(window->CurrentLanguage(), c.saved);
    EXPECT_EQ(Caption("LabelLanguage"), "Change Language");
    // Without a THISAPP version, the title has no " - " suffix.
    EXPECT_EQ(Caption("LabelTitle"), "Orbisk Video Converter");
    EXPECT_EQ(Combo("ComboBoxEncoder")->itemText(0), "Auto");
    EXPECT_EQ(window->Messages().Text("MS_Ready"), "Ready") << "the English messages serve meanwhile";
    window->close();
    // The unoffered name is written back exactly as read, letter case included.
    EXPECT_EQ(Saved().Value("LANGUAGE", "Default"), c.saved);
}

// A language counts as offered only when Lug.idx lists it, its file exists, and the saved name has
// the same letter case.
INSTANTIATE_TEST_SUITE_P(Cases, SavedLanguageNotOffered,
                         ::testing::Values(NotOfferedCase{"NoIndex", nullptr, "Deutsch"},
                                           NotOfferedCase{"NotInTheIndex", "English\n", "Deutsch"},
                                           NotOfferedCase{"ListedWithoutFile", "Deutsch\nKlingon\n", "Klingon"},
                                           NotOfferedCase{"OtherLetterCase", "Deutsch\n", "deutsch"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A language file that would shrink the window to nothing or push it off the
// screen: the window keeps its size, stays on the screen and is shown.
TEST_F(LanguageSwitch, AWildLanguageFileLeavesTheWindowUsable) {
    // Positions are checked against the available geometry, which the window must stay within.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Dotless and dotted keys both address the window: zero or negative sizes, and positions far
    // off in each direction.
    for (const char* lines : {"Width=0\n", ".Width=-5\n", "Height=0\nWidth=1\n", "Left=-100000\nTop=100000\n",
                              "Left=100000\nTop=-100000\n"}) {
        // Each case rewrites every file and opens a new window, so no case inherits another's
        // geometry.
        Write("Languages/Lug.idx", "Wild\n");
        WriteLanguage("Wild", std::string("[FrmDUruzazivu]\nLabelLanguage.Caption=Wild\n") + lines);
        Write("Options.ini", "[LANGUAGE]\nDefault=Wild\n");
        OpenWindow(false);
        ASSERT_EQ(Caption("LabelLanguage"), "Wild") << "the file was read";
        window->show();
        EXPECT_TRUE(window->isVisible()) << lines;
        // The size stays the designed client size, whatever the file says.
        EXPECT_EQ(window->size(), QSize(MainWindow::kClientWidth, MainWindow::kClientHeight)) << lines;
        if (std::string(lines).find("Left") != std::string::npos) {
            // Where the file places it: on the screen (at its edge when it is wider).
            EXPECT_GE(window->x(), screen.left()) << lines;
            EXPECT_GE(window->y(), screen.top()) << lines;
            // When the window is wider or taller than the screen, max makes the upper bound the
            // screen's edge, so the window must sit exactly there.
            EXPECT_LE(window->x(), std::max(screen.left(), screen.left() + screen.width() - window->width())) << lines;
            EXPECT_LE(window->y(), std::max(screen.top(), screen.top() + screen.height() - window->height())) << lines;
        }
        window->close();
        // Destroys the window before the next case opens another.
        window.reset();
    }
}

TEST_F(LanguageSwitch, SwitchKeepsTheSelectedChoicesAndRelabelsTheAutoEntries) {
    WriteTwoLanguages();
    OpenWindow(false);
    // Selections are set in the design's English before any switch.
    Combo("ComboBoxPostion")->setCurrentIndex(2);
    SizeMode()->SetItemIndex(2);
    Combo("ComboBoxFlip")->setCurrentIndex(1);
    // Some lists on a value, some on Auto.
    Combo("ComboBoxEncoder")->setCurrentIndex(1);
    Combo("ComboBoxFrameRate")->setCurrentIndex(2);
    Combo("ComboBoxAudioSR")->setCurrentIndex(0);
    // The current positions of the Auto lists, taken once and compared after each switch.
    std::map<QString, int> selected;
    for (const QString& name : AutoLists())
        selected[name] = Find<QComboBox>(name.toLatin1().constData())->currentIndex();
    const QString encoder = Combo("ComboBoxEncoder")->currentText();

    // Deutsch, back to English, and Deutsch again, so each direction is seen and a second switch
    // finds the same state.
    for (const char* language : {"Deutsch", "English", "Deutsch"}) {
        SCOPED_TRACE(language);
        const bool deutsch = std::string(language) == "Deutsch";
        Choose(language);
        // IsUpdating must be false once the switch is done.
        EXPECT_FALSE(window->IsUpdating()) << "lowered again";
        EXPECT_EQ(Combo("ComboBoxPostion")->currentIndex(), 2);
        EXPECT_EQ(SizeMode()->ItemIndex(), 2);
        EXPECT_EQ(Combo("ComboBoxFlip")->currentIndex(), 1);
        EXPECT_EQ(Combo("ComboBoxFlip")->currentText(), deutsch ? "Senkrecht" : "Vertical");
        EXPECT_EQ(SizeMode()->Items().value(2), deutsch ? "Einpassen" : "Fit");
        for (const QString& name : AutoLists()) {
            const QComboBox* combo = Find<QComboBox>(name.toLatin1().constData());
            // Only the Auto entry changes text; each list's selected index stays where it was.
            EXPECT_EQ(combo->itemText(0), deutsch ? "Automatisch" : "Auto") << name.toStdString();
            EXPECT_EQ(combo->currentIndex(), selected[name]) << name.toStdString();
        }
        EXPECT_EQ(Combo("ComboBoxEncoder")->currentText(), encoder) << "a value keeps its text";
    }
    // A new format fills the lists with the language's Auto.
    Combo("ComboBoxFormat")->setCurrentIndex(1);
    // The format change above refills the lists, and the new Auto entries take the current
    // language's word.
    for (const QString& name : AutoLists())
        EXPECT_EQ(Find<QComboBox>(name.toLatin1().constData())->itemText(0), "Automatisch") << name.toStdString();
}

TEST_F(LanguageSwitch, TheCurrentLanguageChosenAgainReadsNoFile) {
    WriteTwoLanguages();
    OpenWindow(false);
    Choose("Deutsch");
    ASSERT_EQ(Caption("LabelLanguage"), "Sprache wechseln");
    // The file changes; choosing the current language does not read it again.
    std::string changed = kDeutsch;
    // 16 is the length of "Sprache wechseln", replaced in place in the file's text.
    changed.replace(changed.find("Sprache wechseln"), 16, "Sprache ändern");
    WriteLanguage("Deutsch", changed);
    // Choosing the current language again does not read the changed file; only switching away and
    // back does.
    Choose("Deutsch");
    EXPECT_EQ(Caption("LabelLanguage"), "Sprache wechseln");
    Choose("English");
    Choose("Deutsch");
    EXPECT_EQ(Caption("LabelLanguage"), "Sprache ändern");

    // A language whose file went away since the start changes nothing at all.
    fs::remove(AppDir() + "/Languages/English.isl");
    // English.isl is gone, though its menu entry from the start remains; choosing it changes
    // nothing.
    Choose("English");
    // Language, texts and flag all stay Deutsch's.
    EXPECT_EQ(window->CurrentLanguage(), "Deutsch");
    EXPECT_EQ(Caption("LabelLanguage"), "Sprache ändern");
    EXPECT_EQ(FlagColour(), QColor(200, 0, 0));
}

// Title and fonts by language; the name is compared exactly.
struct LookCase {
    // name only labels the case; language is the file and entry name; the other fields are the
    // expected title, families, point sizes and accent boldness.
    const char* name;
    const char* language;
    const char* title;
    const char* windowFamily;
    int windowPoints;
    const char* accentFamily;
    bool accentBold;
    int titlePoints;
};

class LanguageLook : public LanguageSwitch, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LanguageLook, TitleAndFontsFollowTheLanguage) {
    const LookCase& c = GetParam();
    // The index offers Deutsch and the case's name, and the case's file always holds kChinese, so
    // only the name differs between cases.
    Write("Languages/Lug.idx", "Deutsch\n" + std::string(c.language) + "\n");
    WriteLanguage("Deutsch", kDeutsch);
    WriteLanguage(c.language, kChinese);
    Write("Options.ini", "[THISAPP]\nVersion=2.5.0.0\n");
    OpenWindow(false);
    // The section's own title line loses to the title by language.
    Choose("Deutsch");
    // Choosing Deutsch just before makes this a switch from another language, since choosing the
    // current one again changes nothing.
    Choose(c.language);
    const QString family = QString::fromUtf8(c.windowFamily);
    const QString accent = QString::fromUtf8(c.accentFamily);
    // The title depends on the exact name "Chinese"; "chinese" gets the English title and fonts,
    // although its texts come from the same file.
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.title));
    EXPECT_EQ(Caption("LabelTitle"), QString::fromUtf8(c.title) + " - 2.5.0.0");
    EXPECT_EQ(window->font().family(), family);
    EXPECT_EQ(window->font().pointSize(), c.windowPoints);
    for (const char* name : {"LabelTitle", "LabelLanguage"}) {
        const QFont font = Find<QWidget>(name)->font();
        EXPECT_EQ(font.family(), family) << name;
        EXPECT_EQ(font.pointSize(), c.titlePoints) << name;
        // The two title labels take the language's family and title size, but stay bold.
        EXPECT_TRUE(font.bold()) << name << " keeps its own style";
    }
    for (const char* name : {"LabelSource", "LabelOutput"})
        EXPECT_EQ(Find<QWidget>(name)->font().family(), accent) << name;
    for (const char* name : {"BtnAdd", "BtnClear", "BtnSave"}) {
        // Accent buttons take the accent family and are bold only with the English fonts.
        EXPECT_EQ(Find<QWidget>(name)->font().family(), accent) << name;
        EXPECT_EQ(Find<QWidget>(name)->font().bold(), c.accentBold) << name;
    }
    for (const char* name : {"BtnSetStart", "BtnSetEnd"}) {
        EXPECT_EQ(Find<QWidget>(name)->font().family(), accent) << name;
        // These two buttons use the accent family at the window's point size.
        EXPECT_EQ(Find<QWidget>(name)->font().pointSize(), c.windowPoints) << name;
    }
    for (const char* name : {"LabelVideo", "LabelAudio"}) {
        // These two labels take the window's family and size, and are bold like the accent
        // buttons.
        const QFont font = Find<QWidget>(name)->font();
        EXPECT_EQ(font.family(), family) << name;
        EXPECT_EQ(font.pointSize(), c.windowPoints) << name;
        EXPECT_EQ(font.bold(), c.accentBold) << name;
    }
    // Controls without fonts of their own follow the window's.
    EXPECT_EQ(Find<QWidget>("ComboBoxFlip")->font().family(), family);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LanguageLook,
    ::testing::Values(LookCase{"Chinese", "Chinese", "Orbisk视频转换器", "宋体", 9, "宋体", false, 11},
                      LookCase{"LowerCaseChinese", "chinese", "Orbisk Video Converter", "Tahoma", 8, "Arial", true, 8},
                      LookCase{"English", "English", "Orbisk Video Converter", "Tahoma", 8, "Arial", true, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LanguageSwitch, TextsSetByCodeFollowTheSwitch) {
    WriteTwoLanguages();
    // Leer holds MS_Ready with an empty value and nothing else.
    WriteLanguage("Leer", "[Messages]\nMS_Ready=\n");
    Write("Languages/Lug.idx", "English\nDeutsch\nLeer\n");
    OpenWindow(false);
    Choose("Deutsch");
    EXPECT_EQ(Caption("LabelFile"), "Bereit");
    // BtnPreview joins MS_Preview and the caption of the chosen preview mode's menu entry, here
    // "Vorschau" and "Ausgabevideo".
    EXPECT_EQ(Caption("BtnPreview"), "Vorschau - Ausgabevideo");
    // Switching the mode relabels the button at once, in the current language.
    Find<QAction>("PM_SourceVideo")->trigger();
    EXPECT_EQ(Caption("BtnPreview"), "Vorschau - Quellvideo");
    Choose("English");
    EXPECT_EQ(Caption("BtnPreview"), "Preview - Source Video") << "the mode chosen stays";
    // Leer has an empty MS_Ready but no MS_Preview and no window section, so the status line
    // empties while the button keeps "Preview - Source Video".
    Choose("Leer");
    EXPECT_EQ(Caption("LabelFile"), "") << "an empty MS_Ready shows an empty status line";
    EXPECT_EQ(Caption("BtnPreview"), "Preview - Source Video") << "a language without the key says it in English";

    // Message boxes take the texts of the language current when they show.
    Choose("Deutsch");
    // With no files queued, converting shows a notice, recorded in boxes, worded by Deutsch's
    // MS_InfoNoFile and MS_Info.
    window->ConvertClicked();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Bitte Videodateien hinzufügen.");
    EXPECT_EQ(boxes[0].caption, "Hinweis");
}

TEST_F(LanguageSwitch, StatusLineShowingAFileKeepsItsName) {
    WriteTwoLanguages();
    OpenWindow();
    OpenVideo(VideoFile("lang.avi"));
    // The status line shows the opened file's name.
    ASSERT_EQ(Caption("LabelFile").contains("lang.avi"), true) << Caption("LabelFile").toStdString();
    const QString shown = Caption("LabelFile");
    Choose("Deutsch");
    // A switch leaves a status line that shows a file name as it is.
    EXPECT_EQ(Caption("LabelFile"), shown);
    window->ShowRemoveMenu();
    window->findChild<QAction*>("PM_Removeall")->trigger();
    EXPECT_EQ(Caption("LabelFile"), "Bereit") << "closing the preview shows the current language's Ready";
}

TEST_F(LanguageSwitch, LanguageMenuOpensBelowTheFlagAndNotWhileLocked) {
    WriteTwoLanguages();
    OpenWindow(false);
    // A known place, so the menu's position can be checked against the flag's.
    window->move(40, 30);
    window->show();
    // A press at (3, 3) inside the label, delivered synchronously.
    auto press = [](QWidget* target) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    for (QLabel* clicked : {Find<QLabel>("LabelLanguage"), Find<QLabel>("ImageLanguage")}) {
        press(clicked);
        ASSERT_TRUE(Find<QMenu>("PopupMenuLanguage")->isVisible()) << clicked->objectName().toStdString();
        // The menu opens one pixel left of the flag and 14 pixels below its top.
        const QPoint expected = Find<QLabel>("ImageLanguage")->mapToGlobal(QPoint(-1, 14));
        EXPECT_EQ(Find<QMenu>("PopupMenuLanguage")->pos(), expected);
        EXPECT_EQ(Find<QMenu>("PopupMenuLanguage")->actions().size(), 2);
        // Hidden so that the next press opens it afresh.
        Find<QMenu>("PopupMenuLanguage")->hide();
    }
    // While the window is locked, presses on either label open nothing.
    window->LockMainWindow();
    press(Find<QLabel>("LabelLanguage"));
    press(Find<QLabel>("ImageLanguage"));
    EXPECT_FALSE(Find<QMenu>("PopupMenuLanguage")->isVisible()) << "no switching during a batch";
    window->UnlockMainWindow();
}

TEST_F(LanguageSwitch, TheProgressWindowSpeaksTheLanguageCurrentAtItsMaking) {
    WriteTwoLanguages();
    WriteLanguage("Chinese", kChinese);
    Write("Languages/Lug.idx", "English\nDeutsch\nChinese\n");
    OpenWindow();
    // An output folder under TempDir gives the batch somewhere to write.
    const std::string out = TempDir() + "/LanguageOut";
    fs::create_directories(out);
    window->Settings()->SetOutputFolder(QString::fromStdString(out));
    OpenVideo(VideoFile("press.avi"));

    // The progress window is made anew for each conversion, in the language current at that
    // moment.
    for (const char* language : {"Deutsch", "Chinese"}) {
        SCOPED_TRACE(language);
        const bool deutsch = std::string(language) == "Deutsch";
        Choose(language);
        window->ConvertClicked();
        ProgressWindow* press = ProgressWindow::Instance();
        ASSERT_NE(press, nullptr);
        EXPECT_EQ(Control<QLabel>(*press, "LabelOutPutTitle")->text(),
                  deutsch ? QString("Ausgabe:") : QString::fromUtf8("输出:"));
        // Neither kDeutsch nor kChinese has a LabelSpeedTitle line.
        EXPECT_EQ(Control<QLabel>(*press, "LabelSpeedTitle")->text(), "Speed:")
            << "a line the section lacks keeps the design";
        // The pause button's font follows the language: Arial for Deutsch, 宋体 for Chinese.
        EXPECT_EQ(Control<QPushButton>(*press, "BtnPause")->font().family(),
                  deutsch ? QString("Arial") : QString::fromUtf8("宋体"));
        if (deutsch) {
            EXPECT_EQ(Control<QPushButton>(*press, "BtnPause")->text(), "Anhalten");
            // Pausing shows MS_Resume; pressing again resumes, so the run can finish.
            press->PauseOrResumeClicked();
            EXPECT_EQ(Control<QPushButton>(*press, "BtnPause")->text(), "Weiter") << "MS_Resume of the language";
            press->PauseOrResumeClicked();
        }
        // Waits for the batch driver to stop before the close button is checked.
        ASSERT_TRUE(PumpUntil([this] { return !window->Batch()->Driver().Active(); }));
        EXPECT_EQ(Control<QPushButton>(*press, "BtnCancel")->text(), "Ok") << "MS_Close: neither language has it";
        // Clicking closes the window, so the next round makes a new one.
        Control<QPushButton>(*press, "BtnCancel")->click();
        ASSERT_EQ(ProgressWindow::Instance(), nullptr);
    }
}

// Acts on the Auto Cut dialog once its modal loop runs, as a user would.
void WhenAutoCutShown(const std::function<void(AutoCutDialog&)>& act) {
    // A zero timer fires from inside the dialog's modal loop, which AutoCutClicked starts, so it
    // must be scheduled before that call; reject ends the loop and lets AutoCutClicked return.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<AutoCutDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        dialog->reject();
    });
}

TEST_F(LanguageSwitch, TheAutoCutDialogSpeaksTheLanguageCurrentAtItsMaking) {
    WriteTwoLanguages();
    WriteLanguage("Chinese", kChinese);
    Write("Languages/Lug.idx", "English\nDeutsch\nChinese\n");
    OpenWindow(false);
    window->show();

    Choose("Deutsch");
    WhenAutoCutShown([](AutoCutDialog& dialog) {
        EXPECT_EQ(Control<QLabel>(dialog, "LabelTop")->text(), "Vom Anfang:");
        EXPECT_EQ(Control<QCheckBox>(dialog, "CheckBoxApply")->text(), "Alle Aufgaben");
        EXPECT_EQ(Control<QLabel>(dialog, "LabelEnd")->text(), "Cut from end:")
            << "a line the section lacks keeps the design";
        // Deutsch keeps the design's fonts, Tahoma 8.
        EXPECT_EQ(dialog.font().family(), "Tahoma");
        EXPECT_EQ(dialog.font().pointSize(), 8);
    });
    window->AutoCutClicked();

    Choose("Chinese");
    WhenAutoCutShown([](AutoCutDialog& dialog) {
        EXPECT_EQ(Control<QLabel>(dialog, "LabelTop")->text(), QString::fromUtf8("片头剪切:"));
        // kChinese lacks CheckBoxApply, so the design text shows the dialog is new rather than the
        // Deutsch one reused.
        EXPECT_EQ(Control<QCheckBox>(dialog, "CheckBoxApply")->text(), "Apply to all tasks")
            << "a fresh dialog, never the last one's texts";
        EXPECT_EQ(dialog.font().family(), QString::fromUtf8("宋体"));
        // Chinese sets 宋体 9 on the dialog.
        EXPECT_EQ(dialog.font().pointSize(), 9);
    });
    window->AutoCutClicked();
}

// A choice is kept the moment it is made, so a settings file that cannot be
// written is told while the user works, once a run, and work goes on.
TEST_F(LanguageSwitch, ChoicesAreSavedAtOnceAndAFileThatCannotBeWrittenIsToldOnce) {
    WriteTwoLanguages();
    OpenWindow(false);
    Choose("Deutsch");
    // Choose writes Options.ini at once, before any close.
    EXPECT_EQ(Saved().Value("LANGUAGE", "Default"), "Deutsch") << "saved before any close";
    const QString folder = QString::fromStdString(TempDir()) + "/chosen";
    ASSERT_TRUE(QDir().mkpath(folder));
    // The queued answer is what the folder dialog returns.
    dialogAnswers.push_back({folder});
    window->ChooseOutputFolder();
    EXPECT_EQ(Saved().Value("OPTIONS", "OutPath"), folder);
    // Saving succeeded, so no box was shown.
    EXPECT_TRUE(boxes.empty());
    window->close();

    // Options.ini is a folder now: it can be neither read nor replaced.
    const QString options = QString::fromStdString(AppDir()) + "/Options.ini";
    // Removes the file the close wrote, then puts a non-empty folder in its place.
    ASSERT_TRUE(QFile::remove(options));
    ASSERT_TRUE(QDir().mkpath(options + "/inside"));
    OpenWindow(false);
    // The first save attempt fails and shows one error box, yet the choice still applies.
    Choose("Deutsch");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxes::Error);
    // The box starts with the message and the path, each followed by a newline, and the reason
    // comes after.
    EXPECT_TRUE(boxes[0].text.startsWith("The settings could not be saved:\n" + options + "\n"))
        << boxes[0].text.toStdString();
    EXPECT_GT(boxes[0].text.size(), QString("The settings could not be saved:\n" + options + "\n").size())
        << "the reason follows";
    EXPECT_EQ(Caption("LabelLanguage"), "Sprache wechseln") << "the choice holds for this run";
    // Further saves, by choosing a language and through the folder dialog, fail without another
    // box.
    Choose("English");
    dialogAnswers.push_back({QString::fromStdString(TempDir())});
    window->ChooseOutputFolder();
    window->close();
    EXPECT_EQ(boxes.size(), 1u) << "told once a run";
    EXPECT_TRUE(QFileInfo(options + "/inside").isDir());
    // Removes the folder so that later tests can write Options.ini again.
    QDir(options).removeRecursively();
}

// The shipped language files, as a user switches between them.
class ShippedLanguageSwitch : public LanguageSwitch {
protected:
    void SetUp() override {
        LanguageSwitch::SetUp();
        // The five shipped files, copied into the Languages folder that LanguageSwitch::SetUp left
        // empty.
        for (const char* name : {"Lug.idx", "English.isl", "Chinese.isl", "English.bmp", "Chinese.bmp"})
            fs::copy_file(BuildAppDir() + "/Languages/" + name, AppDir() + "/Languages/" + name,
                          fs::copy_options::overwrite_existing);
        OpenWindow();
    }
    QStringList ButtonTexts(MessageBoxes::Kind kind) const {
        QStringList texts;
        // MakeBox builds a box without showing it; sorting makes the comparison independent of
        // button order.
        const std::unique_ptr<QMessageBox> box = window->Boxes().MakeBox(kind, "text", "caption");
        for (QAbstractButton* button : box->buttons()) texts << button->text();
        texts.sort();
        return texts;
    }
};

TEST_F(ShippedLanguageSwitch, MessageBoxButtonsSpeakTheCurrentLanguage) {
    // Yes and No keep their access keys (Alt+Y, Alt+N) in every language.
    Choose("Chinese");
    EXPECT_EQ(ButtonTexts(MessageBoxes::Question),
              QStringList({QString::fromUtf8("否(&N)"), QString::fromUtf8("是(&Y)")}));
    EXPECT_EQ(ButtonTexts(MessageBoxes::Notice), QStringList{QString::fromUtf8("确定")});
    EXPECT_EQ(ButtonTexts(MessageBoxes::Error), QStringList{QString::fromUtf8("确定")});
    Choose("English");
    EXPECT_EQ(ButtonTexts(MessageBoxes::Question), QStringList({"&No", "&Yes"}));
    EXPECT_EQ(ButtonTexts(MessageBoxes::Notice), QStringList{"OK"});
}

TEST_F(ShippedLanguageSwitch, ControlsWithoutTextAreNamedByTheirTipsInTheCurrentLanguage) {
    // Buttons that show a picture instead of text.
    const char* const pictureButtons[] = {"BtnPrvKeyFrame", "BtnNextFrame", "BtnNextKeyFrame", "BtnSysMinSize",
                                          "BtnSysClose"};
    // English, Chinese and English again, so the names must follow each switch rather than keep
    // the first.
    for (const QString& language : {QStringLiteral("English"), QStringLiteral("Chinese"), QStringLiteral("English")}) {
        Choose(language);
        for (const char* name : pictureButtons) {
            auto* button = Find<QAbstractButton>(name);
            ASSERT_TRUE(button->text().isEmpty()) << name;
            EXPECT_FALSE(button->toolTip().isEmpty()) << name;
            // The accessible name must equal the tooltip in the current language.
            EXPECT_EQ(button->accessibleName(), button->toolTip()) << language.toStdString() << " " << name;
        }
    }
    // After the last switch to English, the shipped English tip.
    EXPECT_EQ(Find<QAbstractButton>("BtnNextFrame")->accessibleName(), "Next frame (Shift+Right)");
    // Every control of the window that shows no text and has a tip is named.
    for (QWidget* control : window->findChildren<QWidget*>()) {
        auto* button = qobject_cast<QAbstractButton*>(control);
        // Only buttons with no text and a tip are checked.
        if (!button || !button->text().isEmpty() || button->toolTip().isEmpty()) continue;
        EXPECT_EQ(button->accessibleName(), button->toolTip()) << button->objectName().toStdString();
    }
}

}  // namespace
}  // namespace orbisk::test
