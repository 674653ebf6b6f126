/*
 * Builds and searches the two owning card lists. AddDevice and AddProcessor each create an entry
 * on the heap, copy their arguments into its fields, and pass it to Add, which takes ownership and
 * returns the new index. The device search needs an exact description. The processor search looks
 * for each stored name inside a longer provider name.
 */
#include "cards/CardDeviceList.h"

CardListIndexError::CardListIndexError(int nIndex)
    : std::out_of_range("List index out of bounds (" + std::to_string(nIndex) + ")")
{
}

int TvtCardDeviceList::AddDevice(const QString& sDescription, const QString& sDeviceInterface, const QString& sDeviceID,
    const QString& sPadType1, const QString& sPadType2)
{
    auto device = std::make_unique<TvtCardDevice>();
    device->setDescription(sDescription);
    device->setDeviceInterface(sDeviceInterface);
    device->setSecureDeviceID(sDeviceID);
    device->setPadType1(sPadType1);
    device->setPadType2(sPadType2);
    // The entry is released only after every field is set. Add returns Count() - 1, which is the
    // index of the entry just appended.
    return Add(device.release());
}

TvtCardDevice* TvtCardDeviceList::FindItemByName(const QString& sName) const
{
    if (sName.isEmpty())
        return nullptr;
    for (const auto& device : entries()) {
        if (device->Description() == sName)
            return device.get();
    }
    return nullptr;
}

int TvtCardProcessorList::AddProcessor(
    const QString& sName, const QString& sType, bool boAllowTips, bool boAllowBarTabs)
{
    auto processor = std::make_unique<TvtCardProcessor>();
    processor->setProcessorName(sName);
    processor->setProcessorType(sType);
    processor->setAllowTips(boAllowTips);
    processor->setAllowBarTabs(boAllowBarTabs);
    return Add(processor.release());
}

TvtCardProcessor* TvtCardProcessorList::FindItemByName(const QString& sName) const
{
    // Both sides are upper-cased, so the match ignores case. For example, a stored name "Abc"
    // matches the provider text "Net ABC Server", and the first stored name found inside the text
    // wins.
    const QString name = sName.toUpper();
    for (const auto& processor : entries()) {
        if (name.contains(processor->ProcessorName().toUpper()))
            return processor.get();
    }
    return nullptr;
}
