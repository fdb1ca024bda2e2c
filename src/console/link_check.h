// What keeps a scan from finding anything although the link started: reply ports held by
// another program, or a local address that is not this machine's. Said to the operator in a
// warning box, since the scan itself would only come back empty.
#pragma once

#include <QString>

class QObject;

namespace lumetra {

// The problems of the running link, one sentence each; empty when there are none.
QString LinkProblems();

// Shows LinkProblems() in a warning box when there are any; true when there were.
bool WarnAboutLinkProblems(QObject* context);

}  // namespace lumetra
