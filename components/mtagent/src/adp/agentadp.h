#pragma once
// Start, stop and restart of the NMS adapter, the application "agentadp"
// (124). The agent's start function starts it; the service manager restarts
// it while it re-initialises the data store.

// Starts the adapter once (the platform too when nothing has started it) and
// registers its debug commands. 1.
int AgentAdpStart();
// Quits the adapter when it runs. 1.
int AgentAdpStop();
// Destroys and re-creates the adapter's application when it was started (its
// instance starts idle again). 1; 1 as well when it was never started; 0 only
// when the restart's semaphore cannot be made.
int RestartAgentAdp();
