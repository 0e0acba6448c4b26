#include "protocol/commands.h"

void GetPinRoleCommand(char* line, int size)
{
    // Not served yet: answered like a word the agent does not know.
    static_cast<void>(line);
    static_cast<void>(size);
}
