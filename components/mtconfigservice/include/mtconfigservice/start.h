#pragma once
// Start and stop of the configuration service application "cfgsrv"
// (application id 126).

// Starts the service in the caller's task: the platform when it is not yet
// up, the defaults the framework reads from the data store, then the
// application. param: the component start parameter (its first u32 is the
// run mode); may be null. 1.
[[nodiscard]] int ConfigServiceStart(void* param);
// Ends the application. 1.
[[nodiscard]] int ConfigServiceStop();
