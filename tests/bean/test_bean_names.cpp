// Operation names of the rebar edition, as the service's request log has them.
#include "BeanServiceFixture.h"

const char kAdvOp[] = "getQNNimbrelInfoList4Advanced";
const char kListOp[] = "getQNNimbrelInfoList";
const char kTypeOp[] = "getQNNimbrelTypeData";
