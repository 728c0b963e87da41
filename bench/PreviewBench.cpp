// The preview's figures, through the main window's own handlers, each timed up
// to the picture painted (ImagePrev repainted at once):
//   next:     BtnNextFrame through a 250-frame group, target <= 10 ms at 720p,
//             <= 8 ms median at 1080p;
//   previous: one slider step back through a whole group, from its last frame
//             to its key frame, target <= 5 x next on average;
//   jump:     slider jumps to positions spread over the source, each from a
//             cold decoder, beside what one key-frame seek plus one decode to
//             the same frame costs the decoder alone, target <=;
//   look:     the output look redrawn for a 1080p frame (Cut to 1024x768, a
//             watermark, a mirror), target <= 15 ms.
// The source is 720p H.264 at 25 frames per second with a key frame every 250
// frames (the 1080p one for the look is the same at 1920x1080).
// Usage: bench_PreviewBench [runs of the jump figure, default 40] [height of the
// navigation source: 720, default, or 1080]
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "app/widgets/MainWindow.h"
#include "output/widgets/SettingsPanel.h"
#include "preview/widgets/ImageView.h"
#include "preview/widgets/PreviewPane.h"
#include "preview/widgets/SourcePreview.h"
#include "preview/widgets/TrackBar.h"
#include "source/SliderScale.h"
#include "support/MediaFixtures.h"

namespace {

using namespace orbisk;

struct Figures {
    std::vector<double> ms;
    double Median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
    double Mean() const { return ms.empty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size(); }
    double Max() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    double Min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
};

void Print(const char* name, const Figures& figures, const char* target) {
    std::printf("%-9s min %7.2f  median %7.2f  mean %7.2f  max %7.2f ms  (%zu runs)  %s\n", name, figures.Min(),
                figures.Median(), figures.Mean(), figures.Max(), figures.ms.size(), target);
}

std::string AppDir() {
    const char* fromEnvironment = std::getenv("ORBISK_APP_DIR");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : ORBISK_APP_DIR;
}

std::string Source(int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return test::MakeMedia("bench-preview-" + size + ".mp4",
                           "-f lavfi -i testsrc2=size=" + size +
                               ":rate=25:duration=30 -c:v libx264 -preset veryfast -g 250 -keyint_min 250 "
                               "-sc_threshold 0 -pix_fmt yuv420p");
}

// The windows keep their controls private; the bench reaches them as the
// language files do, by objectName.
template <typename T>
T* Control(const QObject& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
}

class Bench {
public:
    Bench() : window(QString::fromStdString(AppDir())), picture(Control<ImageView>(window, "ImagePrev")) {
        window.show();
        QApplication::processEvents();
    }

    bool Open(const std::string& file) {
        if (!window.EnsureLibraries()) return false;
        window.AddFiles({QString::fromStdString(file)});
        QApplication::processEvents();
        return !Control<QWidget>(window, "PanelViewBk")->isHidden();
    }

    // One handler call up to the picture painted; the queued events it leaves
    // (the drag's settle timer) are part of it.
    template <typename F>
    double Time(F&& handler) {
        QElapsedTimer timer;
        timer.start();
        handler();
        QApplication::processEvents();
        picture->repaint();
        return timer.nsecsElapsed() / 1e6;
    }

    TrackBar& Slider() { return *Control<TrackBar>(window, "TrackBarPlay"); }
    SourcePreview& Preview() { return *window.Preview(); }

    MainWindow window;
    ImageView* picture;  // looked up once, outside the timed calls
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int jumps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const int height = argc > 2 && std::atoi(argv[2]) == 1080 ? 1080 : 720;

    Bench bench;
    if (!bench.Open(Source(height * 16 / 9, height))) {
        std::fprintf(stderr, "cannot open the %dp source\n", height);
        return 1;
    }
    std::printf("navigation at %dp\n", height);
    // The figures are of the decoder and the picture, not of a drawn output look.
    Control<QAction>(bench.window, "PM_SourceVideo")->trigger();

    Figures next;
    QToolButton* nextFrame = Control<QToolButton>(bench.window, "BtnNextFrame");
    for (int i = 0; i < 249; ++i) next.ms.push_back(bench.Time([&] { nextFrame->click(); }));
    Print("next", next, height == 1080 ? "target <= 8 ms median" : "target <= 10 ms");

    // Back through the group: onto its last frame by the slider, then step by step.
    Figures previous;
    bench.Slider().setValue(249);
    QApplication::processEvents();
    for (int position = 248; position >= 0; --position)
        previous.ms.push_back(bench.Time([&] { bench.Slider().setValue(position); }));
    Print("previous", previous, "target <= 5 x next (mean)");
    std::printf("          previous / next (means): %.2f\n", previous.Mean() / std::max(next.Mean(), 1e-9));

    // Jumps, each from cold: the decoder is parked in another group of pictures
    // first (a seek there starts a new run and empties its cache), so a jump
    // never finds its frame decoded already. The reference is what the decoder
    // alone pays for the same landing, also from cold: a key-frame seek to the
    // frame the jump showed and one decode. Only a jump that lands on a key frame
    // is one seek and one decode; forward past the last key frame a jump walks to
    // the exact frame, which the "all" line includes.
    Figures jump, keyJump, seekDecode;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> where(0, bench.Slider().maximum());
    IDecoder& decoder = *bench.Preview().Decoder();
    const int64_t duration = bench.Preview().State().SourceDuration;
    const auto park = [&](int64_t awayFrom) {
        // Half the source away: never the group of awayFrom when groups are a third of it.
        decoder.Seek((awayFrom + duration / 2) % duration, SeekBackward);
        decoder.Decode(-1);
    };
    for (int i = 0; i < jumps; ++i) {
        int position = where(random);
        if (std::abs(position - bench.Slider().value()) < 2) position = (position + 100) % bench.Slider().maximum();
        park(PositionToTime(position, bench.Slider().maximum(), duration));
        const double ms = bench.Time([&] { bench.Slider().setValue(position); });
        jump.ms.push_back(ms);
        const int64_t landed = bench.Preview().State().PreviewPosition;
        if (!decoder.FrameIsKey()) continue;
        keyJump.ms.push_back(ms);
        park(landed);
        QElapsedTimer timer;
        timer.start();
        decoder.Seek(landed, SeekBackward);
        decoder.Decode(-1);
        seekDecode.ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    Print("jump all", jump, "(key-frame jumps and walks past the last key frame)");
    Print("jump key", keyJump, "target <= key seek + decode");
    Print("seek+dec", seekDecode, "(decoder alone, cold)");

    // The output look of a 1080p frame.
    Bench look;
    if (!look.Open(Source(1920, 1080))) {
        std::fprintf(stderr, "cannot open the 1080p source\n");
        return 1;
    }
    SettingsPanel& panel = *look.window.Settings();
    const std::string mark = test::TempDir() + "/mark.png";
    QImage picture(200, 80, QImage::Format_ARGB32);
    picture.fill(QColor(255, 255, 255, 160));
    QPainter(&picture).fillRect(20, 20, 160, 40, QColor(200, 30, 30, 200));
    picture.save(QString::fromStdString(mark));
    panel.LoadWatermarkFile(QString::fromStdString(mark));
    Control<QCheckBox>(panel, "CheckBoxWatermark")->setChecked(true);
    Control<QComboBox>(panel, "ComboBoxPostion")->setCurrentIndex(8);
    QComboBox* frameSize = Control<QComboBox>(panel, "ComboBoxFrameSize");
    frameSize->setCurrentIndex(frameSize->findText("1024x768"));
    look.window.findChild<QRadioButton*>("RadioGroupSize1")->click();
    Control<QComboBox>(panel, "ComboBoxFlip")->setCurrentIndex(1);
    Figures drawn;
    for (int i = 0; i < 50; ++i) drawn.ms.push_back(look.Time([&] { look.Preview().UpdatePreview(); }));
    Print("look", drawn, "target <= 15 ms");
    std::printf("          picture %dx%d from a %dx%d frame\n", look.picture->Picture().width(),
                look.picture->Picture().height(), look.Preview().FrameBitmap().width(),
                look.Preview().FrameBitmap().height());
    return 0;
}
