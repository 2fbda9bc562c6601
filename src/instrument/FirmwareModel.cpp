#include "instrument/FirmwareModel.h"

namespace erm::vi {
FirmwareModel::FirmwareModel() = default;
void FirmwareModel::Tick(Memory&, int) {}
void FirmwareModel::OnWrite(Memory&, uint32_t, uint32_t) {}
QDateTime FirmwareModel::InstrumentTime() const { return QDateTime::currentDateTime().addMSecs(clockOffsetMs_); }
bool FirmwareModel::SimulationOn(const Memory& mem) const { return mem.size() > 0x81 && mem[0x81] == 1; }
}  // namespace erm::vi
