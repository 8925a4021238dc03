// A flatbed that "scans" a picture file, so that the workstation runs its
// whole job on a machine without a scanner.
#pragma once

#include "data_source.h"

class VirtualFlatbed : public DataSource {
public:
    VirtualFlatbed();

protected:
    void StartScan() override;
};
