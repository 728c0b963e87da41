// The output look of the frame on show, drawn from what the settings panel
// says now (format, frame size and rule, flip, rotation, watermark).
#pragma once

#include <QImage>

#include "preview/OutputLook.h"

namespace orbisk {

class SettingsPanel;

// The panel's side of the output geometry for a source frame of frameSize.
OutputLookPanel ReadOutputLookPanel(const SettingsPanel& panel, QSize frameSize);

// RenderOutputLook: OutputGeometry, then DrawOutputLook with the panel's watermark picture.
QImage RenderOutputLook(const SettingsPanel& panel, const QImage& frame);

// Whether RenderOutputLook would give a frame of frameSize back untouched.
bool OutputLookKeepsFrame(const SettingsPanel& panel, QSize frameSize);

}  // namespace orbisk
