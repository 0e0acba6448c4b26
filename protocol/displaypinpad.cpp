#include "protocol/commands.h"

void DisplayPinPadCommand()
{
    // Not served yet: answered like a word the agent does not know.
}
