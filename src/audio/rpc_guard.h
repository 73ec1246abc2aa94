#pragma once

namespace glimmerfen::audio {

// Runs a call of a widl client stub and returns its result, or `failed` when the RPC runtime
// raised an exception for it (NVDA not running, gone away, refusing the call). widl's stubs
// report such failures only by raising a Windows exception, which C++ cannot catch here.
long guarded_rpc_call(long (*call)(void* context), void* context, long failed);

}  // namespace glimmerfen::audio
