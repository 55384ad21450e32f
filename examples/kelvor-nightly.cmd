@echo off
rem The BBS's nightly event for Kelvor on Windows: sets every game's
rem last-played moments to one day ago and logs what Kelvor says. Ends with
rem Kelvor's own exit status, so the event scheduler sees a night that failed;
rem 65 when a corrupted timeclock stopped the night and 66 when no game was
rem found (Kelvor itself ends 0 then, as the game does); 1 when it was given
rem no game directory or could not open it or the log.
rem
rem Usage: kelvor-nightly GAME_DIRECTORY [LOG_FILE]
rem Kelvor is the kelvor.exe beside this script. The log (by default
rem kelvor.log beside this script) gets both of Kelvor's streams. An
rem administrator's log belongs in a folder only administrators may write:
rem anyone who may write the log's folder could put a link there that the
rem next night's log follows. So the log is refused when it or its folder is
rem a reparse point (a link or junction), when it is a folder or has more
rem than one hard link, and when its folder lets Users, Authenticated Users
rem or Everyone write.
setlocal
set "tries=0"
if "%~1"=="" goto :usage
set "kelvor=%~dp0kelvor.exe"
if not exist "%kelvor%" goto :no_kelvor
set "log=%~f2"
if "%~2"=="" set "log=%~dp0kelvor.log"
for %%L in ("%log%") do set "folder=%%~dpL"

rem Each failure is asked of ERRORLEVEL on a line of its own: wine's cmd,
rem on which this is tried, runs both sides of || after a call.
call :judge_log
if errorlevel 1 exit /b 1
cd /d "%~1" 2>nul
if errorlevel 1 goto :no_games
call :make_work_folder
if errorlevel 1 exit /b 1
set "said=%work%\said.txt"
call :read_clock
>>"%log%" echo == %now% kelvor 0 in %CD%
"%kelvor%" 0 >"%said%" 2>&1
set "status=%ERRORLEVEL%"
type "%said%" >>"%log%"
>>"%log%" echo == status %status%

rem Kelvor's words, which no text from a game can imitate: it shows a game's
rem own bytes other than letters, digits and a few marks as \xNN.
set "game="
for /f "delims=" %%S in ('find "corrupted!  Inform Sysop!" ^<"%said%"') do call :game_of_line "%%S"
if not "%status%"=="0" goto :failed
if defined game goto :corrupted
find "kelvor: no game here" <"%said%" >nul
if not errorlevel 1 goto :no_game
goto :end

:failed
>&2 echo kelvor-nightly: kelvor ended with status %status% in %CD%; see %log%
goto :end
:corrupted
>&2 echo kelvor-nightly: the timeclock of game %game% in %CD% is corrupted; that game and every later one were left as they were; see %log%
set "status=65"
goto :end
:no_game
>&2 echo kelvor-nightly: no game found in %CD% (no file WAR01.DAT to WAR255.DAT); see %log%
set "status=66"
:end
rd /s /q "%work%" 2>nul
exit /b %status%

:no_games
>&2 echo kelvor-nightly: cannot enter the game folder %~1; see that it is there and this account may enter it
exit /b 1

:usage
>&2 echo usage: kelvor-nightly GAME_DIRECTORY [LOG_FILE]
exit /b 1

rem Without it cmd ends the night 9009 (49 to a scheduler) with the cause
rem in the log alone.
:no_kelvor
>&2 echo kelvor-nightly: no program %kelvor%; put kelvor.exe beside this script
exit /b 1

rem The moment as the Linux script logs it (2027-01-02 23:45:00) whatever
rem the locale, whose own words may read 1/2/2027 11:45 PM: PowerShell's,
rem else wmic's, which new Windows lacks (wine's PowerShell prints nothing,
rem its wmic answers); the locale's words only when neither answers.
:read_clock
set "now="
set "stamp="
for /f "delims=" %%T in ('powershell -NoProfile -NonInteractive -Command "Get-Date -Format s" 2^>nul') do set "now=%%T"
if "%now:~4,1%%now:~7,1%%now:~10,1%%now:~13,1%%now:~19%"=="--T:" goto :sortable_read
for /f "skip=1 tokens=1" %%T in ('wmic os get localdatetime 2^>nul') do if not defined stamp set "stamp=%%T"
if "%stamp:~14,1%"=="." goto :stamp_read
set "now=%DATE% %TIME%"
exit /b 0
:sortable_read
set "now=%now:~0,10% %now:~11%"
exit /b 0
:stamp_read
set "now=%stamp:~0,4%-%stamp:~4,2%-%stamp:~6,2% %stamp:~8,2%:%stamp:~10,2%:%stamp:~12,2%"
exit /b 0

rem A folder of this run's own for what Kelvor says, made whole or not at
rem all, so that two runs never share one, not even where %RANDOM% gives two
rem runs started in the same second the same numbers.
:make_work_folder
set /a tries+=1
if %tries% GTR 100 goto :no_work_folder
set "work=%TEMP%\kelvor-nightly-%RANDOM%-%RANDOM%"
mkdir "%work%" 2>nul
if errorlevel 1 goto :make_work_folder
exit /b 0
:no_work_folder
>&2 echo kelvor-nightly: no folder of its own could be made in %TEMP%; see that it may be written
exit /b 1

rem The game's number in the first line holding "Timeclock or game N corrupted!".
:game_of_line
if defined game exit /b 0
set "line=%~1"
set "line=%line:*Timeclock or game =%"
for /f "tokens=1" %%N in ("%line%") do set "game=%%N"
exit /b 0

:judge_log
for %%F in ("%folder%.") do set "attributes=%%~aF"
if not "%attributes:l=%"=="%attributes%" goto :folder_is_a_link
if not exist "%log%" goto :judge_folder
for %%F in ("%log%") do set "attributes=%%~aF"
if not "%attributes:l=%"=="%attributes%" goto :log_is_a_link
if "%attributes:~0,1%"=="d" goto :log_is_no_file
rem fsutil lists every name of the file where the system lets it; call
rem comes back whatever fsutil is, a program or a script.
call fsutil hardlink list "%log%" >nul 2>&1
if errorlevel 1 goto :judge_folder
set "names=0"
for /f "delims=" %%N in ('fsutil hardlink list "%log%"') do set /a names+=1
if %names% GTR 1 goto :log_has_links
:judge_folder
set "open="
for /f "delims=" %%A in ('icacls "%folder%." 2^>nul') do call :judge_access "%%A"
if defined open goto :folder_is_open
exit /b 0

rem Whether an entry of icacls lets a group anyone is in put a file of its
rem own in the log's place (cmd compares without case).
:judge_access
set "entry=%~1"
set "group="
for %%G in ("\Everyone:" " Everyone:" "\Users:" "\Authenticated Users:") do call :entry_holds %%G group
if not defined group exit /b 0
for %%R in ("(F)" "(M)" "(W" ",W" "(AD" ",AD" "(DC" ",DC" "(GA" "(GW" ",GW") do call :entry_holds %%R open
exit /b 0
rem Sets the variable %2 when the entry holds the text %1.
:entry_holds
call set "rest=%%entry:%~1=%%"
if not "%rest%"=="%entry%" set "%2=yes"
exit /b 0

:folder_is_a_link
call :refuse "its folder is a reparse point (a link or junction)"
exit /b 1
:log_is_a_link
call :refuse "it is a reparse point (a link)"
exit /b 1
:log_is_no_file
call :refuse "it is not a regular file"
exit /b 1
:log_has_links
call :refuse "it has more than one hard link"
exit /b 1
:folder_is_open
call :refuse "its folder lets Users or Everyone write"
exit /b 1

:refuse
>&2 echo kelvor-nightly: refusing the log %log%: %~1; give a log in a folder only administrators may write (icacls shows who may)
exit /b 1
