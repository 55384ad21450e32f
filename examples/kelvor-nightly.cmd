@echo off
rem The BBS's nightly event for Kelvor on Windows: sets every game's
rem last-played moments to one day ago and logs what Kelvor says. Ends with
rem Kelvor's own exit status, so the event scheduler sees a night that failed;
rem 1 when it was given no game directory or could not open it.
rem
rem Usage: kelvor-nightly GAME_DIRECTORY [LOG_FILE]
rem Kelvor is the kelvor.exe beside this script. The log (by default
rem kelvor.log beside this script) gets both of Kelvor's streams; keep it out
rem of the game directory.
setlocal
if "%~1"=="" (
  echo usage: kelvor-nightly GAME_DIRECTORY [LOG_FILE] 1>&2
  exit /b 1
)
set "kelvor=%~dp0kelvor.exe"
set "log=%~2"
if "%log%"=="" set "log=%~dp0kelvor.log"

cd /d "%~1"
if errorlevel 1 exit /b 1
>>"%log%" echo == %DATE% %TIME% kelvor 0 in %CD%
"%kelvor%" 0 >>"%log%" 2>&1
set "status=%ERRORLEVEL%"
>>"%log%" echo == status %status%
if not "%status%"=="0" echo kelvor ended with status %status% in %CD%; see %log% 1>&2
exit /b %status%
