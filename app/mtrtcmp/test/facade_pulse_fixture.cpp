// The layer tests' private PulseAudio server, for the facade's tests of the
// audio settings.
#include "../rtcframework/test/pulse_server_fixture.cpp"  // NOLINT(bugprone-suspicious-include)
