/*
 * Frees the icon of a game's settings and copies one settings object into another, field by field.
 */
#include "_DataClasses/DGameSettings.h"

#include "Main/Types/BitmapLifetime.h"

#include <allegro.h>

DGameSettings::~DGameSettings()
{
    if (image != nullptr)
        DestroyBitmap(image);
}

// Each field is assigned by hand, so a new member is copied only once it has a line here.
void DGameSettings::CopyFrom(const DGameSettings& o)
{
    if (&o == this)
        return;
    // Assignment is deleted for this class but not for its base, whose operator carries the id
    // over.
    IGameData::operator=(o);
    startScriptA = o.startScriptA, startScriptB = o.startScriptB;
    stopScriptA = o.stopScriptA, stopScriptB = o.stopScriptB;
    gameWidth = o.gameWidth, gameHeight = o.gameHeight;
    defaultEngineLucid = o.defaultEngineLucid;
    physicsEngineLucid = o.physicsEngineLucid;
    lucidList = o.lucidList;
    speedRules = o.speedRules;
    startLevel = o.startLevel, loadingLevel = o.loadingLevel, pauseLevel = o.pauseLevel;
    musicLucid = o.musicLucid, soundLucid = o.soundLucid;
    globalEventNames = o.globalEventNames;
    globalEventBits = o.globalEventBits;
    eventNames = o.eventNames;
    eventBits = o.eventBits;
    globalVariables = o.globalVariables, variables = o.variables;
    globalVariableDefaults = o.globalVariableDefaults, variableDefaults = o.variableDefaults;
    extraValue = o.extraValue;
    textList = o.textList;
    textLists = o.textLists;
    // The pointer alone is copied, not the pixels.
    image = o.image;
    author = o.author;
    musicId = o.musicId, soundId = o.soundId;
    title = o.title;
}
