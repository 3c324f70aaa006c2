// json_document.h - the ordered JSON documents of the device monitor.
//
// StatusModel and CallHistoryModel are RapidJSON DOM objects: members keep
// their insertion order, duplicate names are allowed, FindMember finds the
// first, and EraseMember (never RemoveMember, which moves the last member
// into the gap) removes one in place. RapidJSON's pool allocator never gives
// back the memory of erased members, so a document that is edited for
// months is copied into a fresh pool whenever its pool has grown well past
// what the document needs.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>

namespace zarvo::service {

class EditedDocument {
 public:
  EditedDocument() { doc_.SetObject(); }

  rapidjson::Document& Doc() { return doc_; }
  const rapidjson::Document& Doc() const { return doc_; }
  rapidjson::Document::AllocatorType& Allocator() { return doc_.GetAllocator(); }

  // Takes `doc` as the new content.
  void Replace(rapidjson::Document&& doc) {
    doc_.Swap(doc);
    RecomputeLimit();
  }

  // Called after every edit: moves the document into a fresh pool once the
  // old one holds mostly garbage.
  void Edited() {
    if (doc_.GetAllocator().Size() <= limit_) return;
    rapidjson::Document fresh;
    fresh.CopyFrom(doc_, fresh.GetAllocator());
    doc_.Swap(fresh);
    RecomputeLimit();
  }

  // Bytes the pool holds now.
  size_t PoolSize() const {
    // RapidJSON offers no const access to a document's allocator.
    return const_cast<rapidjson::Document&>(doc_).GetAllocator().Size();
  }

 private:
  void RecomputeLimit() {
    const size_t live = doc_.GetAllocator().Size();
    limit_ = live * 4 > kMinimumLimit ? live * 4 : kMinimumLimit;
  }

  static constexpr size_t kMinimumLimit = 256 * 1024;
  rapidjson::Document doc_;
  size_t limit_ = kMinimumLimit;
};

}  // namespace zarvo::service
