#pragma once
// A level's entry as a plain record: its number, whether it is locked or completed, and its stars.

struct DataStore {
  int levelNo = 0;
  bool isLevelLocked = false;
  bool isLevelCompleted = false;
  int star = 0;

  DataStore() = default;
  DataStore(int level_no, bool is_level_locked, bool is_level_completed, int stars)
      : levelNo(level_no),
        isLevelLocked(is_level_locked),
        isLevelCompleted(is_level_completed),
        star(stars) {}
};
