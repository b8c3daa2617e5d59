#pragma once
// Which field and command prefix each setpoint operation code stands for.

#include "control/FrontPanel.h"

#include <cstdint>

struct SetpointOperation
{
    Field field;
    const char *prefix;
    bool typed;   // typed entries compare with and update their last-sent text
};

// nullptr for codes that are not setpoint operations.
const SetpointOperation *SetpointOperationFor(uint8_t opCode);
