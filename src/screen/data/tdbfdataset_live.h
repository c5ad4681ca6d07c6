#pragma once

#include <vector>

class TDBFDataSet;

// Every TDBFDataSet alive in the process, oldest first (for CommitTrans and for relations that
// must let go of a dataset that closes).
std::vector<TDBFDataSet*>& LiveDbfDataSets();
