/*
 * Links the settings panel to the output look. ReadOutputLookPanel copies the panel's format,
 * frame size, rotation, flip, size rule and watermark layout into an OutputLookPanel, and both
 * entry points pass that through ComputeOutputGeometry before drawing or checking.
 */
#include "preview/widgets/OutputLookRender.h"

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
    look.FrameSizeVisible = panel.FrameSizeShown();
    look.RotateEnabled = panel.RotationEnabled();
    look.RotateText = values.Rotate;
    look.Flip = values.Flip;
    look.SizeMode = values.SizeMode;
    // The watermark is laid out on the source frame's size, which is what OutputLookPanel's frame
    // fields hold.
    look.Watermark = WatermarkLayoutOf(values, frameSize.width(), frameSize.height());
    return look;
}

QImage RenderOutputLook(const SettingsPanel& panel, const QImage& frame) {
    const OutputLookPanel look = ReadOutputLookPanel(panel, frame.size());
    // Drawn only where the conversion lays it: the box visible, enabled and checked.
    return DrawOutputLook(frame, look.Watermark.Shown, look.Watermark.Scale, ComputeOutputGeometry(look),
                          panel.WatermarkImage());
}

bool OutputLookKeepsFrame(const SettingsPanel& panel, QSize frameSize) {
    // Reads the panel exactly as RenderOutputLook does, so the answer matches what drawing would
    // give.
    const OutputLookPanel look = ReadOutputLookPanel(panel, frameSize);
    return OutputLookKeepsFrame(frameSize, look.Watermark.Shown, look.Watermark.Scale, ComputeOutputGeometry(look),
                                panel.WatermarkImage());
}

}  // namespace orbisk
