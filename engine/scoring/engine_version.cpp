// The one symbol every build of the engine has, so that callers that load the
// library by path can tell it is ours.
extern "C" __attribute__((visibility("default"))) const char* visioncoreVersion() { return "1.0"; }
