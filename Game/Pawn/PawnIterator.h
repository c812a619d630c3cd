#pragma once

class TPawn;

// A visitor over the pawns registered on a hub: the hub's "RunSelecter" visits each one.
class CPawnIterator {
public:
    virtual ~CPawnIterator() = default;
    virtual void Begin() {}
    virtual void Visit(TPawn* pawn) = 0;
    virtual void End() {}
};
