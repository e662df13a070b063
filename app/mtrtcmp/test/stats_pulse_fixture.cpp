// The layer tests' private PulseAudio server, built into the bridge's tests
// too (the quiet test listens to its sink).
#include "../rtcframework/test/pulse_server_fixture.cpp"
