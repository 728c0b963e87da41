// Compiled by the test layering_CoreCannotReachEngineInternals with the rules
// core's include path, and expected to fail on the second include: the core
// reaches the engine only through its contracts. The first include must still
// work, so a broken include path cannot pass for a sound one.
#include "engine/api/Encoder.h"
#include "engine/ffmpeg/AvError.h"
