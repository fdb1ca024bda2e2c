// The commands of lumetractl. Each returns the process exit code.
#pragma once

#include <cstdint>
#include <vector>

#include "cli/cli_args.h"

namespace lumetra::cli {

int RunScan(const GlobalOptions& options, const ScanArgs& args);
int RunName(const GlobalOptions& options, const NameArgs& args);
int RunGroup(const GlobalOptions& options, const GroupArgs& args);
int RunId(const GlobalOptions& options, const IdArgs& args);
int RunReboot(const GlobalOptions& options, const RebootArgs& args);
int RunFactoryReset(const GlobalOptions& options, const FactoryResetArgs& args);
int RunIp(const GlobalOptions& options, const IpArgs& args);
int RunShow(const GlobalOptions& options, const ShowArgs& args);
int RunSet(const GlobalOptions& options, const SetArgs& args);
int RunUpgrade(const GlobalOptions& options, const UpgradeArgs& args);
// Several devices (or any found by a scan), one after another, with the image already read.
int RunUpgradeOfMany(const GlobalOptions& options, const UpgradeArgs& args,
                     const std::vector<uint8_t>& image);
int RunModes(const GlobalOptions& options, const ModesArgs& args);
int RunRoute(const GlobalOptions& options, const RouteArgs& args);
int RunExport(const GlobalOptions& options, const ExportArgs& args);
int RunImport(const GlobalOptions& options, const ImportArgs& args);

}  // namespace lumetra::cli
