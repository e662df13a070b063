#pragma once
// The client's platform application "CLibJingleApp" (133): its daemon
// instance runs the login states, checks every event's body and forwards the
// requests to the worker thread; worker reports become state changes,
// client-data updates and notifications.

#include <cstdint>

// Creates the application (once; false when the platform refuses it).
bool CreateJingleApp();
// Ends the application (the teardown of the API), so that a later
// initialisation creates it again.
void DestroyJingleApp();
