#pragma once

/* What a game-state module's "CreateHandler" returns and its "DestroyHandler" takes back: a plain
   C table, so a module written in C or built by another compiler works too. Null entries answer
   "no"; getState answers null to leave the text as it is, else a text the module keeps until its
   next call. New entries only ever go at the end. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TGameStateModuleTable
{
    void* context;
    int (*onSetState)(void* context, const char* name, const char* value);
    int (*queryRestartMode)(void* context);
    int (*queryJumpToMenu)(void* context);
    int (*queryMuteGame)(void* context);
    int (*queryPauseGame)(void* context);
    const char* (*getState)(void* context, const char* name, const char* value);
} TGameStateModuleTable;

typedef TGameStateModuleTable* (*TCreateGameStateHandler)(void);
typedef void (*TDestroyGameStateHandler)(TGameStateModuleTable* handler);

#ifdef __cplusplus
}
#endif
