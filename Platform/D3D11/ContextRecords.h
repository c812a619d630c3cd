#pragma once
// The immediate contexts' records of their calls and draws, which tests and the roads read.

namespace Platform::D3D11 {

// Whether immediate contexts made from now on record their calls and draws: on by default. The
// program, which never reads the records, switches it off before its device exists, so a frame pays no
// allocation per call. Any thread.
void setContextsRecord(bool on);
bool contextsRecord();

} // namespace Platform::D3D11
