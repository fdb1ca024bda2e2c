/*
 * Puts the new address settings and the time of the restart into one question and returns the
 * operator's answer. It sends nothing itself: the caller must hold back the change when the result
 * is false.
 */
#include "console/address_question.h"

#include <QMessageBox>

#include "link/log.h"
#include "ui/message_box.h"

namespace lumetra {
namespace {

QString Text(const Ipv4& a) {
  return QString::fromStdString(FormatIpv4(a));
}

}  // namespace

bool ConfirmAddressChange(QWidget* owner, const QString& device, const IpSetup& setup, bool dhcp,
                          AddressRestart restart) {
  // The device name is filled in before the rest is appended, so a "%1" inside a name can't take
  // one of the addresses.
  QString text = QStringLiteral("Change the address settings of %1?\n\n").arg(device);
  text += QStringLiteral("IP: %1\nNetmask: %2\nGateway: %3\nDHCP: %4\n")
              .arg(Text(setup.address), Text(setup.mask), Text(setup.gateway),
                   dhcp ? QStringLiteral("on") : QStringLiteral("off"));
  text += restart == AddressRestart::kNow
              ? QStringLiteral(
                    "\nThe device will restart now and may then answer at another "
                    "address.")
              : QStringLiteral(
                    "\nThe device will use them when it restarts, and may then "
                    "answer at another address.");
  // Any result other than Yes counts as a refusal.
  const bool yes =
      ui::ShowMessageBox(owner, QMessageBox::Question, QStringLiteral("Address Change"), text,
                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  if (!yes) LogLine("Address change not confirmed: nothing is sent\n");
  return yes;
}

}  // namespace lumetra
