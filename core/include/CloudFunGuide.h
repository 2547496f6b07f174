// Records exchanged with the network library's tip manager, the event
// interface through which it reports clicks, and the base of a guide client.
// Every record that crosses to the manager derives from GenericType, so the
// manager can copy and delete it without knowing its type.
#pragma once
#include <afxstr.h>
#include <string>
#include <vector>
#include "GenericType.h"

namespace NS_CLOUD_FUN_GUIDE {

// Tip kinds of TipInfo::tipKind; the module shows picture-list tips only.
enum { TIP_KIND_PIC_LIST = 3 };

// The picture block of a picture item.
struct PicFileInfo {
    CString fileName;   // the picture file's alias + ".jpg"
    CString md5;
    long long size = 0;
    std::vector<std::string> downloadURLList;
};

// One picture of a picture-list tip; owns its payload.
class PicListItem : public GenericType {
public:
    GenericType* data = nullptr;   // owned; may be null
    CString localPath;             // where the picture file is (or will be) stored
    CString caption;
    PicFileInfo picInfo;

    PicListItem() = default;
    // The payload is cloned last: a copy that throws before it leaks none.
    PicListItem(const PicListItem& other)
        : GenericType(other), localPath(other.localPath), caption(other.caption), picInfo(other.picInfo) {
        data = other.data ? other.data->Clone() : nullptr;
    }
    PicListItem& operator=(const PicListItem& other) {
        // Clone first: for a self-assignment the source's payload is our own.
        GenericType* copy = other.data ? other.data->Clone() : nullptr;
        delete data;
        data = copy;
        localPath = other.localPath;
        caption = other.caption;
        picInfo = other.picInfo;
        return *this;
    }
    ~PicListItem() override { delete data; }
    GenericType* Clone() const override { return new PicListItem(*this); }
};

// The content of a picture-list tip.
class PicListPaneInfo : public GenericType {
public:
    CString title;
    CString text;   // the part between "<HL>" and "</HL>" is shown highlighted
    std::vector<PicListItem> items;   // display order

    GenericType* Clone() const override { return new PicListPaneInfo(*this); }
};

// Receives the manager's click events, on the manager's thread.
class ITipEventHandler {
public:
    virtual ~ITipEventHandler() {}
    virtual void OnPicItemClick(GenericType* itemData, GenericType* tipData) = 0;
    virtual void OnTipClick(GenericType* tipData) = 0;
};

// Base of a guide client: remembers the service that clicks are reported to
// and deletes the objects it was given ownership of.
class CCloudFunGuide : public ITipEventHandler {
public:
    CCloudFunGuide(const CCloudFunGuide&) = delete;
    CCloudFunGuide& operator=(const CCloudFunGuide&) = delete;
    ~CCloudFunGuide() override {
        for (GenericType* p : ownedServices) delete p;
        // An object given both as service and as callback is deleted once.
        for (GenericType* p : ownedCallbacks)
            if (!Contains(ownedServices, p)) delete p;
        ownedServices.clear();
        ownedCallbacks.clear();
    }

    virtual bool ShowGuide(GenericType* tipData) = 0;

    void SetService(GenericType* svc, GenericType* cb, int autoDel) {
        service = svc;
        callback = cb;
        autoDelete = autoDel;
        if (autoDel) {
            AddOwned(ownedServices, svc);
            AddOwned(ownedCallbacks, cb);
        }
    }
    GenericType* GetService() const { return service; }
    GenericType* GetCallback() const { return callback; }

protected:
    CCloudFunGuide() = default;

    GenericType* service = nullptr;
    GenericType* callback = nullptr;
    int autoDelete = 0;
    std::vector<GenericType*> ownedServices;
    std::vector<GenericType*> ownedCallbacks;

private:
    static bool Contains(const std::vector<GenericType*>& list, GenericType* p) {
        for (GenericType* q : list)
            if (q == p) return true;
        return false;
    }
    static void AddOwned(std::vector<GenericType*>& list, GenericType* p) {
        if (p && !Contains(list, p)) list.push_back(p);
    }
};

// The block handed to the manager's ShowTip. The manager takes over the pane
// and the request; the handler stays the caller's.
struct TipInfo {
    int tipKind = TIP_KIND_PIC_LIST;
    PicListPaneInfo* pane = nullptr;
    GenericType* tipData = nullptr;
    ITipEventHandler* handler = nullptr;
    int param = 0;
};

}  // namespace NS_CLOUD_FUN_GUIDE

using NS_CLOUD_FUN_GUIDE::PicFileInfo;
using NS_CLOUD_FUN_GUIDE::TipInfo;
using NS_CLOUD_FUN_GUIDE::TIP_KIND_PIC_LIST;
