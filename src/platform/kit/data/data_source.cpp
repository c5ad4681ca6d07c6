/*
 * Keeps a process-wide list of live data sources; each constructor joins it, and Disconnect or the
 * destructor leaves it. A data source turns table names into paths in its folder and opens
 * XDbfDataSet with its own time-out and index setting. It also keeps raw, unowned pointers to its
 * clients, which CloseAllProcess closes newest first.
 */
#include "platform/kit/data/data_source.h"

#include <algorithm>
#include <utility>

#include "platform/os/path.h"

namespace kit {
namespace {

std::vector<XDataSource*>& Registry() {
  static std::vector<XDataSource*> data_sources;
  return data_sources;
}

void Unlist(XDataSource* data_source) {
  std::vector<XDataSource*>& data_sources = Registry();
  // Removes every entry for this source, so leaving twice (Disconnect, then the destructor) finds
  // nothing the second time.
  data_sources.erase(std::remove(data_sources.begin(), data_sources.end(), data_source), data_sources.end());
}

}  // namespace

const std::vector<XDataSource*>& DataSources() { return Registry(); }

XDataSource::XDataSource(os::Env* env, std::string folder) : cConnect(std::move(folder)), env_(env) {
  Registry().push_back(this);
}

XDataSource::~XDataSource() { Unlist(this); }

std::string XDataSource::TablePath(std::string_view table_name) {
  std::string name(table_name);
  // "orders" becomes "orders.dbf"; a name that already has an extension keeps it.
  if (os::ExtensionOf(name).empty()) name += ".dbf";
  return os::ResolvePath(*env_, cConnect, name);
}

dbf::Status XDataSource::OpenDataSet(std::string_view table_name, DbfDataSetOptions options,
                                     std::unique_ptr<XDbfDataSet>& opened) {
  // Cleared first, so on any failure the caller holds no earlier dataset.
  opened.reset();
  if (!lConnected) return dbf::Status::Error(dbf::ErrorKind::kIo, cConnect, "the data source is disconnected");
  // The dataset calls back for nTimeOut at each use, which is why a change reaches open datasets
  // and why the source must outlive them.
  options.timeout_source = [this] { return nTimeOut; };
  options.production_index = lAutoOpen;
  return XDbfDataSet::Open(env_, TablePath(table_name), options, opened);
}

void XDataSource::AddDataSet(DataSourceClient* client) {
  // Null is ignored, and a client already listed is not added again.
  if (client != nullptr && !HasDataSet(client)) clients_.push_back(client);
}

void XDataSource::RemoveDataSet(DataSourceClient* client) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

bool XDataSource::HasDataSet(const DataSourceClient* client) const {
  return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

void XDataSource::CloseAllProcess() {
  // A client's close may deregister it, or others: work from a copy and skip the ones gone.
  const std::vector<DataSourceClient*> clients = clients_;
  for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
    if (!HasDataSet(*it)) continue;
    (*it)->CloseFromSource();
    // Dropped even when the client's close did not deregister it.
    RemoveDataSet(*it);
  }
}

void XDataSource::Disconnect() {
  CloseAllProcess();
  // Set only after the clients are closed, so OpenDataSet refuses from then on.
  lConnected = false;
  Unlist(this);
}

}  // namespace kit
