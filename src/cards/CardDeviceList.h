#pragma once

#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

// An index outside the list given to Items, GetDevice, SetDevice and their
// processor counterparts.
class CardListIndexError : public std::out_of_range
{
public:
    explicit CardListIndexError(int nIndex);
};

// A card device as a card-payment control reports it.
class TvtCardDevice
{
public:
    virtual ~TvtCardDevice() = default;
    QString Description() const { return FDescription; }
    void setDescription(const QString& value) { FDescription = value; }
    QString DeviceInterface() const { return FDeviceInterface; }
    void setDeviceInterface(const QString& value) { FDeviceInterface = value; }
    // Sent as SecureDevice; "NONE" for the placeholder entry.
    QString SecureDeviceID() const { return FSecureDeviceID; }
    void setSecureDeviceID(const QString& value) { FSecureDeviceID = value; }
    QString PadType1() const { return FPadType1; }
    void setPadType1(const QString& value) { FPadType1 = value; }
    QString PadType2() const { return FPadType2; }
    void setPadType2(const QString& value) { FPadType2 = value; }

private:
    QString FDescription;
    QString FDeviceInterface;
    QString FSecureDeviceID;
    QString FPadType1;
    QString FPadType2;
};

// A card processor the card service knows, with what it allows.
class TvtCardProcessor
{
public:
    virtual ~TvtCardProcessor() = default;
    QString ProcessorName() const { return FProcessorName; }
    void setProcessorName(const QString& value) { FProcessorName = value; }
    QString ProcessorType() const { return FProcessorType; }
    void setProcessorType(const QString& value) { FProcessorType = value; }
    bool AllowTips() const { return FAllowTips; }
    void setAllowTips(bool value) { FAllowTips = value; }
    bool AllowBarTabs() const { return FAllowBarTabs; }
    void setAllowBarTabs(bool value) { FAllowBarTabs = value; }

private:
    QString FProcessorName;
    QString FProcessorType;
    bool FAllowTips = false;
    bool FAllowBarTabs = false;
};

// An owning list of entries: removing, replacing or clearing an entry frees
// it. An index outside 0..Count-1 raises CardListIndexError.
template <typename Entry> class TvtCardList
{
public:
    virtual ~TvtCardList() { Clear(); }

    void Clear() { FList.clear(); }
    // The list owns the entry from here on.
    int Add(Entry* anItem)
    {
        FList.emplace_back(anItem);
        return Count() - 1;
    }
    int IndexOf(const Entry* anItem) const
    {
        for (int i = 0; i < Count(); ++i) {
            if (FList[std::size_t(i)].get() == anItem)
                return i;
        }
        return -1;
    }
    int Count() const { return int(FList.size()); }
    Entry* Items(int nIndex) const { return FList[checked(nIndex)].get(); }

protected:
    Entry* get(int nIndex) const { return Items(nIndex); }
    // Frees the entry it replaces; the entry already there stays as it is.
    // The list owns anItem from the call on, so one refused for its index is
    // freed, not leaked.
    void set(int nIndex, Entry* anItem)
    {
        std::unique_ptr<Entry> item(anItem);
        std::unique_ptr<Entry>& slot = FList[checked(nIndex)];
        if (slot.get() == anItem) {
            item.release();
            return;
        }
        slot = std::move(item);
    }
    const std::vector<std::unique_ptr<Entry>>& entries() const { return FList; }

private:
    std::size_t checked(int nIndex) const
    {
        if (nIndex < 0 || nIndex >= Count())
            throw CardListIndexError(nIndex);
        return std::size_t(nIndex);
    }

    std::vector<std::unique_ptr<Entry>> FList;
};

class TvtCardDeviceList : public TvtCardList<TvtCardDevice>
{
public:
    int AddDevice(const QString& sDescription, const QString& sDeviceInterface, const QString& sDeviceID,
        const QString& sPadType1, const QString& sPadType2);
    // The first entry whose Description equals sName exactly; an empty name
    // finds nothing.
    TvtCardDevice* FindItemByName(const QString& sName) const;
    TvtCardDevice* GetDevice(int nIndex) const { return get(nIndex); }
    void SetDevice(int nIndex, TvtCardDevice* anItem) { set(nIndex, anItem); }
};

class TvtCardProcessorList : public TvtCardList<TvtCardProcessor>
{
public:
    int AddProcessor(const QString& sName, const QString& sType, bool boAllowTips, bool boAllowBarTabs);
    // The first entry whose name occurs anywhere in sName, without regard to
    // case (sName is the server's provider name, often longer).
    TvtCardProcessor* FindItemByName(const QString& sName) const;
    TvtCardProcessor* GetProcessor(int nIndex) const { return get(nIndex); }
    void SetProcessor(int nIndex, TvtCardProcessor* anItem) { set(nIndex, anItem); }
};
