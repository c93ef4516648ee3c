#pragma once
// The driver's view of the map: the `map` state field while the map runs, and `level N`.

class MapScene;

class MapDriver {
  public:
    static void install();
    // The map layer of the running scene, or null.
    static MapScene* runningMap();
};
