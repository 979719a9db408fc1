#pragma once

#include <vector>

class TBWCustomerPlace;
class TBWGameObject;

// The restaurant as the shop shows it: its room, trash bin, side stations and table places as the
// player left the previous level, built from the level's own classes but never updated, and dimmed
// so that the upgrade pictures stand out.
class TSHLevel {
public:
    TSHLevel();
    virtual ~TSHLevel();
    TSHLevel(const TSHLevel&) = delete;
    TSHLevel& operator=(const TSHLevel&) = delete;

    void Update(float) {}

    const std::vector<TBWGameObject*>& GetObjects() const { return mObjects; }
    const std::vector<TBWCustomerPlace*>& GetPlaces() const { return mPlaces; }

private:
    void BuildRoom();
    void BuildStations();
    void BuildPlaces();

    std::vector<TBWGameObject*> mObjects;  // owned, in order of creation
    std::vector<TBWCustomerPlace*> mPlaces;
};
