#pragma once
// The media methods of the RPC server: "GetPort" over the port pool and
// "AddSwitch", "RemoveSwitch", "AddRtpRtcpSwitch", "RemoveRtpRtcpSwitch",
// "AddDump", "RemoveDump" over one media data-switch instance.

// Hands the method set to the RPC server (RpcServerSetMethodSet): the next
// InitRpcServer creates the data-switch instance, reads emMt_Cfg_Port into
// the port pool and offers the methods whose side started; StopRpcServer
// destroys the instance. Call before InitRpcServer.
void MtPortUseRpcServer();
