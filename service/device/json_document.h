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
  EditedDocument() { FDoc.SetObject(); }

  rapidjson::Document& Doc() { return FDoc; }
  const rapidjson::Document& Doc() const { return FDoc; }
  rapidjson::Document::AllocatorType& Allocator() { return FDoc.GetAllocator(); }

  // Takes `doc` as the new content.
  void Replace(rapidjson::Document&& doc) {
    FDoc.Swap(doc);
    RecomputeLimit();
  }

  // Called after every edit: moves the document into a fresh pool once the
  // old one holds mostly garbage.
  void Edited() {
    if (FDoc.GetAllocator().Size() <= FLimit) return;
    rapidjson::Document fresh;
    fresh.CopyFrom(FDoc, fresh.GetAllocator());
    FDoc.Swap(fresh);
    RecomputeLimit();
  }

  // Bytes the pool holds now.
  size_t PoolSize() const {
    // RapidJSON offers no const access to a document's allocator.
    return const_cast<rapidjson::Document&>(FDoc).GetAllocator().Size();
  }

 private:
  void RecomputeLimit() {
    const size_t live = FDoc.GetAllocator().Size();
    FLimit = live * 4 > kMinimumLimit ? live * 4 : kMinimumLimit;
  }

  static constexpr size_t kMinimumLimit = 256 * 1024;
  rapidjson::Document FDoc;
  size_t FLimit = kMinimumLimit;
};

}  // namespace zarvo::service
