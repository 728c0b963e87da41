#include "preview/widgets/OutputLookRender.h"

#include <QComboBox>

#include "output/PanelBinding.h"
#include "output/widgets/SettingsPanel.h"

namespace orbisk {

OutputLookPanel ReadOutputLookPanel(const SettingsPanel& panel, QSize frameSize) {
    const PanelValues values = panel.Values();
    OutputLookPanel look;
    look.Ext = panel.FormatExtension();
    look.Key = panel.FormatKey();
    look.FrameSizeIndex = values.FrameSize.Index;
    look.FrameSizeText = values.FrameSize.Text;
    // Its own visibility and its panel's, not the screen's: the size list sits on
    // a tab that may be in the back, and the window may not be shown at all.
    look.FrameSizeVisible = !panel.ComboBoxFrameSize->isHidden() && !panel.PanelVideo->isHidden();
    look.RotateEnabled = panel.ComboBoxRotate->isEnabled();
    look.RotateText = values.Rotate;
    look.FlipIndex = values.FlipIndex;
    look.SizeModeIndex = values.SizeMode;
    look.Watermark = WatermarkLayoutOf(values, frameSize.width(), frameSize.height());
    return look;
}

QImage RenderOutputLook(const SettingsPanel& panel, const QImage& frame) {
    const OutputLookPanel look = ReadOutputLookPanel(panel, frame.size());
    // Drawn only where the conversion lays it: the box visible, enabled and checked.
    return DrawOutputLook(frame, look.Watermark.Shown, look.Watermark.Scale, ComputeOutputGeometry(look),
                          panel.WatermarkImage());
}

}  // namespace orbisk
