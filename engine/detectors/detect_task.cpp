#include "detectors/detect_task.h"

namespace vc {

// Out of line so that the vtable has one home in the engine library.
DetectTask::~DetectTask() = default;

}  // namespace vc
