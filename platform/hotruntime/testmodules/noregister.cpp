// Test module: a shared object that lacks the registration function.
extern "C" int SorvaSomethingElse() { return 42; }
