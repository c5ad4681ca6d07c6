#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/status.h"
#include "platform/kit/data/dbf_dataset.h"
#include "platform/os/env.h"

namespace kit {

// An object opened through a data source (a dataset of the screen layer) that the data source
// can close. It registers with XDataSource::AddDataSet while it exists and deregisters
// (RemoveDataSet) in its destructor.
class DataSourceClient {
 public:
  virtual ~DataSourceClient() = default;
  // Closes the client's table; the client then deregisters itself (now or when destroyed).
  virtual void CloseFromSource() = 0;
};

// Where datasets find their tables: a folder (`cConnect`) and the time-out, in seconds, of
// the locks and appends of every dataset opened through it (`nTimeOut`; 0 tries for ever). The
// datasets read the time-out at each lock, so a change applies to those already open.
//
// Every data source is in the process-wide list (DataSources()) from its construction until it
// is disconnected or destroyed. It must outlive the datasets opened through it and the clients
// registered with it. Not thread-safe.
class XDataSource {
 public:
  virtual ~XDataSource();
  XDataSource(const XDataSource&) = delete;
  XDataSource& operator=(const XDataSource&) = delete;

  std::string cConnect;
  int nTimeOut = 0;
  // The back end's driver name.
  std::string cDriver;
  // False once disconnected: OpenDataSet refuses.
  bool lConnected = true;
  // Whether the errors of its datasets' opens are shown to the user (true) or only written to
  // the debug output; the layer that words them decides how.
  bool lDisplayErrors = true;
  // Whether tables open with their production index (the .cdx named like the table). Off, they
  // open without any index, as the table work does while it rebuilds tables and indexes.
  bool lAutoOpen = true;

  // Transactions. DBF tables have none: these do nothing.
  virtual void BeginTrans() {}
  virtual void CommitTrans() {}
  virtual void RollBackTrans() {}

  // Opens the table `table_name` of the folder (extension optional, ".dbf" assumed; matched
  // without regard to case, and never outside the folder) with the data source's time-out.
  // The dataset's errors are answered as XDbfDataSet::Open answers them; a disconnected data
  // source answers kIo.
  dbf::Status OpenDataSet(std::string_view table_name, DbfDataSetOptions options, std::unique_ptr<XDbfDataSet>& opened);
  // The path OpenDataSet opens for that name.
  std::string TablePath(std::string_view table_name);
  os::Env* env() const { return env_; }

  // The registry of the objects opened through this data source, in registration order. A
  // client added twice is listed once; removing one that is not listed does nothing.
  void AddDataSet(DataSourceClient* client);
  void RemoveDataSet(DataSourceClient* client);
  size_t DataSetCount() const { return clients_.size(); }
  bool HasDataSet(const DataSourceClient* client) const;

  // Closes every registered client (CloseFromSource, last registered first). A client that
  // does not deregister itself there is dropped from the registry all the same.
  virtual void CloseAllProcess();

  // Closes every client and leaves the process list: the data source is finished (lConnected
  // false) and opens nothing more.
  void Disconnect();

  // The errors recorded by the layer that reports failed opens, oldest first.
  void AddError(std::string text) { errors_.push_back(std::move(text)); }
  const std::vector<std::string>& errors() const { return errors_; }

 protected:
  XDataSource(os::Env* env, std::string folder);

 private:
  os::Env* env_;
  std::vector<DataSourceClient*> clients_;
  std::vector<std::string> errors_;
};

// Tables in DBF files. Starts with a lock time-out of 5 seconds.
class XDbfDataSource : public XDataSource {
 public:
  static constexpr int kDefaultTimeOut = 5;
  XDbfDataSource(os::Env* env, std::string folder) : XDataSource(env, std::move(folder)) {
    nTimeOut = kDefaultTimeOut;
    cDriver = "DBFCDX";
  }
};

// DBF tables with CDX compound indexes, the kind the application uses.
class XCdxDataSource final : public XDbfDataSource {
 public:
  XCdxDataSource(os::Env* env, std::string folder) : XDbfDataSource(env, std::move(folder)) {}
};

// The data sources alive in the process (not disconnected), oldest first.
const std::vector<XDataSource*>& DataSources();

}  // namespace kit
