/*
 * Gives tests an encrypted database that they can restart, and empties its upload queue by
 * completing each transaction.
 */
#include "temp_database.h"

#include "services/powersync/schema.h"

namespace melliwax::testing {

TempDatabase::TempDatabase() { reopen(); }

void TempDatabase::reopen() {
  // Closes the old handle first; assigning directly would open the file while it was still open.
  database_.reset();
  database_ = sync::SyncDatabase::open(file(), melliwaxSchema(), kTestDatabaseKey);
}

std::vector<sync::CrudTransaction> drainUploadQueue(sync::SyncDatabase& database) {
  std::vector<sync::CrudTransaction> transactions;
  while (auto transaction = database.nextCrudTransaction()) {
    transaction->complete();
    transactions.push_back(std::move(*transaction));
  }
  return transactions;
}

}  // namespace melliwax::testing
